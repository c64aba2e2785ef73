// The long-range run of bench-import (--days N).
#pragma once

//! Builds the plant and the laboratory for the days, runs one import and
//! prints its peak memory; returns the process's exit code.
int RunImportRangeBenchmark(int days);
