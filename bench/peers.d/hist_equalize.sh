# Histogram equalisation: TImageEnProc.HistAutoEqualize (grey-histogram level bounds with a
# 3x3 neighbourhood choice per pixel) beside the peers' plain histogram equalisation.
peer_row "histogram equalisation" \
  --ours "driver_proc equalize {in} {out}" \
  --vips "hist_equal {in} {out}" \
  --magick "{in} -equalize {out}"
