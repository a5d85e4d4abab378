# One photo of the batch run: a 24-megapixel JPEG resized to 800 pixels wide with the
# "neutral" filter (area-coverage bilinear) and saved as JPEG quality 80.
peer_row "batch photo: JPEG 800 wide, quality 80" \
  --ours "driver_batch run {injpg} {outjpg}" \
  --vips "resize {injpg} {outjpg}[Q=80] 0.1333333 --kernel linear" \
  --magick "{injpg} -filter Triangle -resize 800x -quality 80 {outjpg}"
