#!/bin/sh
# Draws the banner and the icon, then stores the banner inside the window
# description. Run from anywhere; the outputs are committed, so a build never
# needs ImageMagick. Needs: imagemagick, fonts-wqy-microhei, xxd.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
res="$root/resources"
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
tmp=$(mktemp -d "${TMPDIR:-/tmp}/brinlo-art.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM

# Banner: 286 x 66, baseline JFIF, three 8-bit components. No metadata, so
# the same tools give the same bytes.
convert -size 66x286 gradient:'#1d4f91-#3f8fd8' -rotate -90 \
    -fill '#ffffff' -draw 'rectangle 0,62 285,65' \
    -font "$font" -fill '#ffffff' -pointsize 26 -gravity west \
    -annotate +14-6 'Brinlo 启动U盘制作' \
    -fill '#d8e8ff' -pointsize 12 -gravity southeast \
    -annotate +10+8 'Torvexa' \
    -strip -colorspace sRGB -type TrueColor -depth 8 \
    -interlace none -sampling-factor 2x2,1x1,1x1 -quality 92 \
    "JPEG:$res/banner.jpg"

# Icon: one 32 x 32 image with an alpha channel, stored at 32 bits per pixel.
convert -size 32x32 xc:none \
    -fill '#1d4f91' -draw 'roundrectangle 1,1 30,30 6,6' \
    -fill '#ffffff' -draw 'rectangle 12,5 19,17' \
    -fill '#ffffff' -draw 'roundrectangle 8,15 23,27 3,3' \
    -fill '#1d4f91' -draw 'rectangle 13,8 14,11' -draw 'rectangle 17,8 18,11' \
    -strip -alpha on -depth 8 -define icon:auto-resize=32 \
    "ICO:$res/Project1.ico"

# Picture.Data: "TJPEGImage" as a length-prefixed name, the JPEG's length
# as 32-bit little-endian, then the JPEG itself.
size=$(wc -c < "$res/banner.jpg")
{
    printf '\012TJPEGImage'
    printf "$(printf '\\%03o\\%03o\\%03o\\%03o' \
        $((size & 255)) $((size >> 8 & 255)) $((size >> 16 & 255)) $((size >> 24 & 255)))"
    cat "$res/banner.jpg"
} > "$tmp/picture.bin"
xxd -p -u -c 32 "$tmp/picture.bin" | sed 's/^/      /' > "$tmp/picture.hex"

# Replace the hex between "Picture.Data = {" and the line holding "}".
awk -v hex="$tmp/picture.hex" '
    skip { if (index($0, "}")) skip = 0; next }
    /Picture\.Data = \{/ {
        print
        n = 0
        while ((getline line < hex) > 0) lines[++n] = line
        for (i = 1; i < n; i++) print lines[i]
        print lines[n] "}"
        if (!index($0, "}")) skip = 1
        next
    }
    { print }
' "$res/Unit1.dfm" > "$tmp/Unit1.dfm"
mv "$tmp/Unit1.dfm" "$res/Unit1.dfm"

echo "banner: $size bytes; $(identify -format '%wx%h %[jpeg:sampling-factor] %[interlace]' "$res/banner.jpg")"
