/*
 * The single definitions behind the header's declarations; pointers start null, ServiceMode false.
 */
#include "core/Globals.h"

namespace limsbridge {

TextLogger* Logger = nullptr;
MessageBoxHandler* MsgBoxHandler = nullptr;
ConfigStore* Config = nullptr;
NetInfo* HostNetInfo = nullptr;
bool ServiceMode = false;
// Every CSV switch starts off and every text empty.
CsvSettings Csv;

} // namespace limsbridge
