#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"VX20 Box Image Uploader/Downloader: copies a receiver's image over a serial line",
                 "vx20"};
    app.set_version_flag("--version", std::string("vx20 ") + VX20_VERSION);
    CLI11_PARSE(app, argc, argv);
    std::cout << app.help();
    return 0;
}
