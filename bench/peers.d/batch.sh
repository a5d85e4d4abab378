# One photo of the batch run: a 24-megapixel JPEG resized to 800 pixels wide with the
# "neutral" filter (area-coverage bilinear) and saved as JPEG quality 80. Matched in the
# work; the peers' linear filters weigh the source a little differently.
peer_row "batch photo: JPEG 800 wide, quality 80" --ext jpg \
  --ours "driver_batch run {injpg} {out}" \
  --vips "resize {injpg} {out}[Q=80] 0.1333333 --kernel linear" \
  --magick "{injpg} -filter Triangle -resize 800x -quality 80 {out}"
