-- The inspections a station has stored that the plant's broker has not
-- yet acknowledged. A station that publishes to a plant adds each
-- inspection here in the transaction that stores it, and takes it out
-- once the broker has it: while the broker cannot be reached, the
-- inspections wait here, across restarts of the station, and go out in
-- the order of their numbers when it comes back.
CREATE TABLE plant_outbox (
  inspection_id INTEGER PRIMARY KEY REFERENCES inspections (id)
);
