// The long-range run of bench-import (--days N, with --variables and
// --interval-minutes).
#pragma once

//! What the long-range run reads: so many variables over the facilities,
//! one result each per interval, over so many days.
struct ImportRangeShape {
    int days = 30;
    //! Variables over every facility, shared out as evenly as they go.
    int variables = 14;
    //! One of the plant's frequencies: 1440, 240, 60, 30, 15, 5 or 1.
    int intervalMinutes = 60;
};

//! Builds the plant and the laboratory for the shape, runs one import and
//! prints its peak memory; returns the process's exit code.
int RunImportRangeBenchmark(const ImportRangeShape& shape);
