#!/usr/bin/env bash
# Checks that the Windows programs hand every path and every shown text to the system
# through its wide (W) calls. The ANSI (A) calls take text in the machine's code page,
# which turns a letter outside it into a look-alike ("Ωmega.urt" into "Omega.urt") or
# into several wrong ones; the program's text is UTF-8 and reaches the system only
# through the W calls (platform/win32/wide_text).
#   1. The import tables of the built programs (what they really call, the C and C++
#      runtimes linked in included) hold none of the A calls below.
#   2. The sources name none of those A calls (the build maps the generic names to W), and
#      none of the C runtime's calls that take a path in the code page (fopen, remove,
#      a file stream opened by a plain string ...) outside the files kept for POSIX and
#      the tests. The import table cannot tell those apart: the C++ runtime keeps its
#      narrow and wide file opens in one object, and CLI11 names a narrow one for config
#      files, which vx20 does not read; so they are listed, not refused, there.
# Prints every A call and code-page C runtime call that remains imported, for the record;
# fails on a refused one.
# Usage: scripts/windows-imports.sh SOURCE_DIR PROGRAM.exe...
set -euo pipefail

source_dir=${1:?usage: windows-imports.sh SOURCE_DIR PROGRAM.exe...}
shift

# Calls that take a path, a file or folder name, or a text shown to the user, in their A
# form, and the C runtime's calls that take a path in the code page.
refused_a='CreateFileA|DeleteFileA|MoveFileA|MoveFileExA|ReplaceFileA|CopyFileA|CopyFileExA'
refused_a+='|CreateDirectoryA|CreateDirectoryExA|RemoveDirectoryA|GetFileAttributesA'
refused_a+='|GetFileAttributesExA|SetFileAttributesA|FindFirstFileA|FindFirstFileExA'
refused_a+='|FindNextFileA|GetFullPathNameA|GetLongPathNameA|GetShortPathNameA'
refused_a+='|GetCurrentDirectoryA|SetCurrentDirectoryA|GetTempPathA|GetTempFileNameA'
refused_a+='|GetModuleFileNameA|GetCommandLineA|GetPrivateProfileStringA|GetPrivateProfileIntA'
refused_a+='|GetPrivateProfileSectionA|WritePrivateProfileStringA|WritePrivateProfileSectionA'
refused_a+='|CreateProcessA|LoadLibraryA|LoadLibraryExA|GetEnvironmentVariableA'
refused_a+='|ExpandEnvironmentStringsA|WriteConsoleA|SHGetFolderPathA|SHGetSpecialFolderPathA'
refused_a+='|MessageBoxA|MessageBoxExA|MessageBoxIndirectA|SetWindowTextA|GetWindowTextA'
refused_a+='|SetDlgItemTextA|GetDlgItemTextA|SendMessageA|SendDlgItemMessageA|PostMessageA'
refused_a+='|CreateWindowExA|CreateDialogParamA|CreateDialogIndirectParamA|DialogBoxParamA'
refused_a+='|DialogBoxIndirectParamA|DefWindowProcA|DefDlgProcA|CallWindowProcA|RegisterClassA'
refused_a+='|RegisterClassExA|LoadStringA|AppendMenuA|InsertMenuA|ModifyMenuA|InsertMenuItemA'
refused_a+='|SetMenuItemInfoA|GetMenuStringA|DrawTextA|DrawTextExA|TextOutA|ExtTextOutA'
refused_a+='|GetMessageA|PeekMessageA|DispatchMessageA|IsDialogMessageA|GetOpenFileNameA'
refused_a+='|GetSaveFileNameA|ShellExecuteA|ShellExecuteExA|SHFileOperationA|DragQueryFileA'
refused_a+='|RegOpenKeyExA|RegQueryValueExA|RegEnumValueA|RegSetValueExA|RegCreateKeyExA'
narrow_crt='fopen|freopen|_fsopen|_open|_sopen|_creat|_stat|_stat32|_stat64|_stati64'
narrow_crt+='|_access|_chmod|_chdir|_getcwd|_getdcwd|_mkdir|_rmdir|remove|rename|_unlink'
narrow_crt+='|unlink|_fullpath|_findfirst|_findfirst64|_findfirsti64|_utime|_utime64|_tempnam'
narrow_crt+='|tmpnam|_mktemp|_popen|system|_spawnv|_spawnvp|_execv|_execvp'

failed=0
for program in "$@"; do
    imports=$(x86_64-w64-mingw32-objdump -p "$program" | awk '
        /DLL Name:/ { dll = tolower($3); next }
        /^\t[0-9a-f]+\t +[0-9]+  [A-Za-z_]/ { print dll " " $3 }')
    [ -n "$imports" ] || { echo "$program: no import table read" >&2; exit 1; }
    remaining=$(awk '$2 ~ /[a-z0-9]A$/ { print $2 }' <<<"$imports" | sort -u | paste -sd' ')
    narrow=$(awk -v crt="^($narrow_crt)\$" '$1 == "msvcrt.dll" && $2 ~ crt { print $2 }' \
        <<<"$imports" | sort -u | paste -sd' ')
    echo "   $(basename "$program"): A calls imported: ${remaining:-none}"
    echo "   $(basename "$program"): code-page C runtime calls imported: ${narrow:-none}"
    refused=$(awk -v a="^($refused_a)\$" '$2 ~ a { print $1 ": " $2 }' <<<"$imports")
    if [ -n "$refused" ]; then
        echo "$(basename "$program") takes paths or shown texts through the code page:" >&2
        echo "$refused" | sed 's/^/  /' >&2
        failed=1
    fi
done

# The sources: an A call named outright (the generic names map to W in this build).
named=$(grep -rnoE "\\b($refused_a)\\s*\\(" "$source_dir/src" "$source_dir/tests/winui" \
    "$source_dir/tests/platform/win32" 2>/dev/null || true)
if [ -n "$named" ]; then
    echo "the sources call A functions that take paths or shown texts:" >&2
    echo "$named" | sed 's/^/  /' >&2
    failed=1
fi
# A C runtime call on a path, or a file stream, in code the Windows programs build:
# everything in src/ but the POSIX platform, the Qt program and the box emulator (built on
# POSIX only), and the C library's files, which the programs never use (image/stdio_files,
# for the tests). Paths go through platform::openFile and the platform's files; the
# settings' standard calls (settings_files.cpp) open their streams by paths made through
# char8_t, which the C++ runtime hands to the wide calls.
crt_calls='fopen|freopen|_fsopen|_open|_sopen|_stat|_access|_chdir|_getcwd|_mkdir|_rmdir'
crt_calls+='|remove|rename|_unlink|unlink|_fullpath|_findfirst|system|_popen'
windows_code=$(find "$source_dir/src" -name '*.cpp' -o -name '*.h' |
    grep -vE '/src/(platform/posix|ui|box)/|/src/image/stdio_files\.(h|cpp)$')
# A call (at the start of a statement, or after an operator, "(", "," or return), never a
# declaration or a member of the same name.
not_comment='{ code = $0; sub(/^[^:]*:[^:]*:/, "", code) } code !~ /^[[:space:]]*\/\// { print }'
crt_named=$(grep -nE "(^|[(=!,{;&|?]|return)[[:space:]]*(std::)?($crt_calls)[[:space:]]*\\(" \
    $windows_code | awk "$not_comment" || true)
streams=$(grep -nE 'std::(i|o)?fstream\b' $windows_code |
    grep -v '/src/settings/settings_files\.cpp:' | awk "$not_comment" || true)
if [ -n "$crt_named$streams" ]; then
    echo "the sources hand paths to the C runtime, which takes them in the code page:" >&2
    printf '%s\n' "$crt_named" "$streams" | grep -v '^$' | sed 's/^/  /' >&2
    failed=1
fi
exit $failed
