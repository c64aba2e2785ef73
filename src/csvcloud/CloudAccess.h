// What an exchange with the cloud service needs: its address, account and
// proxy (the CSV settings in effect), and the services through which a
// failure is shown and the work is logged.
#pragma once

#include "core/CsvSettings.h"

namespace limsbridge {

class Services;

struct CloudAccess {
    const Services& services;
    const CsvSettings& csv;
};

} // namespace limsbridge
