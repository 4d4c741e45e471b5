#!/bin/sh
# Redraws the program's pictures (ImageMagick 6): its icon in every size and the
# About box's banner. The PNGs are checked in;
# run this only to change them.
set -e
cd "$(dirname "$0")"
C=/usr/bin/convert

# 32 x 32, 16 colours: a speech bubble with lines of text.
$C -size 32x32 xc:none \
  -fill '#1d3f6e' -stroke '#1d3f6e' -draw "roundrectangle 1,2 30,22 5,5" \
  -draw "polygon 7,21 7,30 15,21" \
  -fill '#fbf3d5' -stroke none -draw "roundrectangle 3,4 28,20 4,4" \
  -draw "polygon 9,19 9,27 14,19" \
  -fill '#1d3f6e' -draw "rectangle 7,8 24,9" -draw "rectangle 7,12 21,13" \
  -draw "rectangle 7,16 17,17" \
  -fill '#c0392b' -draw "rectangle 19,15 25,18" \
  +dither -colors 16 PNG8:tlkedit.png

# The same bubble at 256 x 256, drawn at eight times the scale, and the other sizes of
# the desktop's icon theme taken from it (the 32 x 32 above is drawn for its size).
mkdir -p icons
$C -size 256x256 xc:none \
  -fill '#1d3f6e' -stroke '#1d3f6e' -strokewidth 2 -draw "roundrectangle 8,16 248,180 36,36" \
  -draw "polygon 56,172 56,244 124,172" \
  -fill '#fbf3d5' -stroke none -draw "roundrectangle 24,32 232,164 30,30" \
  -draw "polygon 72,156 72,220 116,156" \
  -fill '#1d3f6e' -draw "rectangle 56,64 196,79" -draw "rectangle 56,96 172,111" \
  -draw "rectangle 56,128 140,143" \
  -fill '#c0392b' -draw "rectangle 152,120 204,151" \
  PNG32:icons/tlkedit-256.png
for size in 16 24 48 64 128; do
  $C icons/tlkedit-256.png -filter Lanczos -resize ${size}x${size} PNG32:icons/tlkedit-$size.png
done

# 394 x 76, 256 colours: the About box's banner.
$C -size 394x76 gradient:'#16365f'-'#2a7f8f' -rotate 90 -resize '394x76!' \
  -fill '#ffffff22' -draw "circle 360,10 420,10" \
  -fill '#0f2747' -stroke '#0f2747' -draw "roundrectangle 14,10 84,56 8,8" \
  -draw "polygon 24,54 22,70 40,54" \
  -fill '#fbf3d5' -stroke none -draw "roundrectangle 17,13 81,53 7,7" \
  -draw "polygon 27,52 26,64 37,52" \
  -fill '#1d3f6e' -draw "rectangle 26,22 72,24" -draw "rectangle 26,30 66,32" \
  -draw "rectangle 26,38 58,40" \
  -fill '#c0392b' -draw "rectangle 60,37 72,42" \
  -font Nimbus-Sans-Bold -pointsize 26 -fill white -annotate +100+38 'Vardelm TLK editor' \
  -font Nimbus-Sans-Regular -pointsize 13 -fill '#cfe6ea' \
  -annotate +102+60 'talk tables, entry by entry' \
  +dither -colors 256 PNG8:about.png
