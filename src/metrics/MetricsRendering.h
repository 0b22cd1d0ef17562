#pragma once

#include "metrics/MetricsSnapshot.h"

#include <prometheus/metric_family.h>

#include <vector>

// The metric families of a snapshot, as a scrape gives them (names and help texts in README 多站点):
//   the watch:   clockadmin_build_info, clockadmin_watch_interval_seconds,
//                clockadmin_watch_start_timestamp_seconds, clockadmin_readings_total
//   its last reading (once there is one): clockadmin_reading_last_finished_timestamp_seconds,
//                clockadmin_reading_duration_seconds, clockadmin_reading_clocks, clockadmin_reading_unknown,
//                clockadmin_alarm_clocks, clockadmin_alarm_unacknowledged_clocks
//   each clock:  clockadmin_clock_up, clockadmin_clock_value{item} for each value that is a number,
//                clockadmin_clock_time_offset_seconds{item} for each item with a 时差 rule
//   each alarm:  clockadmin_alarm_active, clockadmin_alarm_acknowledged, clockadmin_alarm_raised_timestamp_seconds,
//                clockadmin_alarm_id, labelled with the clock's labels, item and rule
// Every series carries the label site.
std::vector<prometheus::MetricFamily> RenderMetrics(const MetricsSnapshot &snapshot);
