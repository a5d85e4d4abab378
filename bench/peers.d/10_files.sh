# JPEG: decode the same quality-90 file and encode it again at quality 90 with 2 x 2 chroma
# subsampling on every side (vips and ImageMagick would keep full chroma at quality 90
# unless told). All three use libjpeg-turbo with integer transforms: ours and vips decode
# to the same pixels; the files differ in their markers and Huffman tables.
peer_row "JPEG decode + encode, quality 90" --ext jpg \
  --ours "driver_io jpeg 90 {injpg} {out}" \
  --vips "copy {injpg} {out}[Q=90,subsample-mode=on]" \
  --magick "{injpg} -quality 90 -sampling-factor 2x2 {out}"
# PNG encode of the 24-bit picture (read from PPM). The pixels are the same; the files are
# not: ours zlib level 1 with the sub filter (about 36 MB here), vips level 6 with no filter
# (about 65 MB), ImageMagick level 7 with adaptive filters (about 36 MB).
peer_row "PNG encode" --ext png \
  --ours "driver_io png {in} {out}" \
  --vips "copy {in} {out}" \
  --magick "{in} {out}"
