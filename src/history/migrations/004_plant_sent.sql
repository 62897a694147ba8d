-- The inspections the plant's broker has acknowledged, kept so that the
-- plant can ask for them again. A broker's acknowledgement says only that
-- the broker has a message: a collector that ends between taking it and
-- committing it asks each station, when it comes back, to send again what
-- was decided from the newest inspection it holds on.
CREATE TABLE plant_sent (
  inspection_id INTEGER PRIMARY KEY REFERENCES inspections (id)
);
