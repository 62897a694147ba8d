-- A part's calibrated figures, where the station had the pad's
-- calibration: its total force in newtons, its peak pressure in kPa, the
-- centre of its force in elements from 1 (none without force) and the
-- calibration's id. All empty for a part inspected on raw counts alone.
ALTER TABLE inspections ADD COLUMN force_newtons REAL;
ALTER TABLE inspections ADD COLUMN peak_kpa REAL;
ALTER TABLE inspections ADD COLUMN centre_row REAL;
ALTER TABLE inspections ADD COLUMN centre_col REAL;
ALTER TABLE inspections ADD COLUMN calibration TEXT;
