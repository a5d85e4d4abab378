# The editor's resize of the document to half its size (image-size window, "Бикубическая"
# and "Билинейная"), a stretched draw of the 32-bit picture.
peer_row "document resize 50 %, bicubic (32-bit stretch)" \
  --ours "driver_stretch bicubic 50 {in} {out}" \
  --vips "resize {in} {out} 0.5 --kernel cubic" \
  --magick "{in} -filter Catrom -resize 50% {out}"
peer_row "document resize 50 %, box average (32-bit stretch)" \
  --ours "driver_stretch bilinear 50 {in} {out}" \
  --vips "shrink {in} {out} 2 2" \
  --magick "{in} -filter Box -resize 50% {out}"
