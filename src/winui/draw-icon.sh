#!/usr/bin/env bash
# Draws one of the program's pictures as a Windows .ico (32 and 16 pixels) with
# ImageMagick, in the shapes of src/ui/icons/NAME.svg (which ImageMagick here cannot read).
# Usage: draw-icon.sh NAME OUTPUT.ico
set -euo pipefail
name=$1
out=$2

case $name in
arrow)
    draw=(-fill '#f0c020' -stroke '#806000' -strokewidth 1.2
          -draw "path 'M3 12h15V5l11 11-11 11v-7H3z'")
    ;;
box)
    draw=(-stroke '#202020' -strokewidth 0.8
          -fill '#5a5a5a' -draw "path 'M2 14l4-4h24l-4 4z'"
          -fill '#303030' -draw "path 'M26 14l4-4v9l-4 4z'"
          -fill '#404040' -draw "rectangle 2,14 26,23"
          -stroke none
          -fill '#102010' -draw "rectangle 4,16.5 12,20.5"
          -fill '#40ff60' -draw "rectangle 5,18 11,19"
          -fill '#909090' -draw "circle 16,18.5 17.2,18.5" -draw "circle 19.5,18.5 20.7,18.5"
          -fill '#30e040' -draw "circle 23.5,18.5 24.5,18.5"
          -fill '#202020' -draw "rectangle 4,23 7,24.5" -draw "rectangle 21,23 24,24.5")
    ;;
pc)
    draw=(-stroke '#404040' -strokewidth 1
          -fill '#d8d8d0' -draw "roundrectangle 4,3 28,21 1.5,1.5"
          -stroke none -fill '#1f5fa8' -draw "rectangle 6.5,5.5 25.5,18"
          -stroke '#cfe3ff' -strokewidth 1 -draw "line 8,8 17,8" -draw "line 8,10.5 20,10.5"
          -draw "line 8,13 15,13"
          -stroke '#404040' -strokewidth 0.8 -fill '#a8a8a0'
          -draw "rectangle 13,21 19,24" -draw "rectangle 9,24 23,25.8"
          -fill '#e8e8e0' -draw "roundrectangle 3,27 29,30.5 0.8,0.8")
    ;;
dish)
    draw=(-stroke '#404040' -strokewidth 1 -fill '#e8e8e8'
          -draw "path 'M6 5c-3 9 2 18 12 20z'"
          -fill none -stroke '#b0b0b0' -strokewidth 0.8 -draw "path 'M8 8c-1.5 7 2 13 8 15'"
          -stroke '#404040' -strokewidth 1.2 -draw "line 12,15 22,9"
          -fill '#c03030' -stroke '#401010' -strokewidth 0.6 -draw "circle 22.5,8.7 24.3,8.7"
          -fill none -stroke '#3070c0' -strokewidth 1
          -draw "path 'M25 5a5 5 0 0 1 2 4M27 3a8 8 0 0 1 3 6'"
          -fill '#707070' -stroke '#303030' -strokewidth 0.8 -draw "path 'M13 22l3 6h-8z'"
          -stroke none -fill '#505050' -draw "rectangle 6,28 18,30")
    ;;
*)
    echo "draw-icon.sh: no picture called $name" >&2
    exit 2
    ;;
esac

convert -size 32x32 xc:none "${draw[@]}" -define icon:auto-resize=32,16 "$out"
