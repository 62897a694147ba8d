-- Running totals of the inspections per reference version, UTC day and
-- verdict, so that the stats of a long history are sums over days rather
-- than over every inspection: a store adds each inspection to its day's
-- row in the same transaction that stores it (an upsert, as SQLite and
-- PostgreSQL both write it). Days count from 1970-01-01 UTC.
CREATE TABLE inspection_totals (
  reference_id INTEGER NOT NULL REFERENCES reference_versions (id),
  day BIGINT NOT NULL,
  verdict TEXT NOT NULL CHECK (verdict IN ('pass', 'fail')),
  count BIGINT NOT NULL,
  area_sum REAL NOT NULL,
  area_squares REAL NOT NULL,
  PRIMARY KEY (reference_id, day, verdict)
);

-- The totals of the inspections stored before this step.
INSERT INTO inspection_totals (reference_id, day, verdict, count, area_sum, area_squares)
SELECT reference_id, inspected_utc_ms / 86400000, verdict, COUNT(*), SUM(contact_area),
       SUM(contact_area * contact_area)
FROM inspections
GROUP BY reference_id, inspected_utc_ms / 86400000, verdict;
