/*
 * Holds the advanced dialog's settings table and the text rules that move each value between its
 * stored configuration text and its control. A caller walks AdvancedControls() in order. It fills
 * controls with LoadedNumber or LoadedSwitch and turns them back into stored text with
 * AppliedNumber or AppliedPollWait. A nullopt from an applied rule means the stored value stays,
 * and both applied rules may first show a message through Services::ask. Rows with a refresh
 * function also copy the applied value into the matching CsvSettings field.
 */
#include "ui/AdvancedSettingRules.h"

#include "core/Services.h"
#include "core/TextConversions.h"
#include "platform/RaisedError.h"

#include <array>
#include <cmath>

namespace limsbridge {

namespace {

using R = AdvancedRule;

// Exact, case-sensitive comparison, so "yes" or " YES" give false; the CSV refresh functions use
// it to match the exact rule that LoadedSwitch uses for YesNoExact and OverwriteItem rows.
bool yes(const QString& value) {
    return value == QLatin1String("YES");
}

// clang-format off
constexpr std::array<AdvancedControl, 33> kControls = {{
    {"OPTIONS\\LOG_VERBOSITY", "o_log_level", R::ComboText},
    {"OPTIONS\\KEEP_LOGS_FOR", "o_log_keepdays", R::ShortNumber, 0, 7, 1000},
    {"OPTIONS\\INSTANCE_SERVICE_NAME", "o_ntservice_name", R::TrimmedText},
    {"OPTIONS\\REFRESH_STATUS_SECONDS", "o_display_status", R::WholeNumber, 5, 0, 99},
    {"OPTIONS\\REFRESH_LOG_SECONDS", "o_display_log", R::WholeNumber, 30, 0, 99},
    {"OPTIONS\\REFRESH_LOGSIZE", "o_display_bytes", R::WholeNumber, 4096, 1024, 99999, 99999},
    {"OPTIONS\\ENCRYPT_PROTECT_CONFIG", "o_protect_encrypt", R::YesNoUpper},
    {"OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT", "o_require_interactive", R::YesNoUpper},
    {"OPTIONS\\PASSWORD_PROTECT_CONFIG", "o_protect_change", R::Protection},
    {"SOURCE\\RECOVERY\\ATTEMPTS", "o_source_reconnect_total", R::WholeNumber, 99, 0, 999},
    {"SOURCE\\RECOVERY\\SECONDS", "o_source_reconnect_second", R::WholeNumber, 5, 1, 59},
    {"TARGET\\RECOVERY\\ATTEMPTS", "o_oxmo_reconnect_total", R::WholeNumber, 99, 0, 999},
    {"TARGET\\RECOVERY\\SECONDS", "o_oxmo_reconnect_second", R::WholeNumber, 5, 1, 59},
    {"OPTIONS\\PERFORMANCE\\THROTTLE", "optThrottleEnabled", R::TrueFalseUpper},
    {"OPTIONS\\PERFORMANCE\\POLL_WAIT", "txtPollWait", R::PollWait, 500},
    {"OPTIONS\\PERFORMANCE\\MSG_BEFORE", "optMsgBeforeEnabled", R::TrueFalseUpper},
    {"OPTIONS\\PERFORMANCE\\MSG_AFTER", "optMsgAfterEnabled", R::TrueFalseUpper},
    {"CSV\\CSV_OUTPUT", "chkOutputCSV", R::YesNoExact, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvOutputEnabled = yes(v); }},
    {"CSV\\CSV_OUT_PATH", "txtOutputCSVPath", R::Text, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvOutPath = v; }},
    {"CSV\\CSV_OUT_FILENAME", "txtOutputCSVFilename", R::Text, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvOutFileName = v; }},
    {"CSV\\CSV_OUT_OVERWRITE", "optOutputFileExist", R::OverwriteItem, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvOutOverwrite = yes(v); }},
    {"CSV\\CSV_OUT_SCADA_STAT", "chkOutScadaStat", R::YesNoExact, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvOutScadaStat = yes(v); }},
    {"CSV\\CSV_INPUT", "chkInputCSV", R::YesNoExact, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvInputEnabled = yes(v); }},
    {"CSV\\CSV_IN_PATH", "txtInputCSVPath", R::Text, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvInPath = v; }},
    {"CSV\\CSV_IN_FILENAME", "txtInputCSVFilename", R::Text, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvInFileName = v; }},
    {"CSV\\CSV_EXPORT", "chkAutoUpload", R::YesNoExact, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvExportEnabled = yes(v); }},
    {"CSV\\CSV_EXP_URL", "txtULOURL", R::Text, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvExpUrl = v; }},
    {"CSV\\CSV_EXP_USER", "txtULOUser", R::Text, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvExpUser = v; }},
    {"CSV\\CSV_EXP_PWD", "txtULOPwd", R::Scrambled, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvExpPassword = v; }},
    {"CSV\\CSV_EXP_PROXY", "txtULOProxy", R::Text, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvExpProxy = v; }},
    {"CSV\\CSV_EXP_PLANT", "cboULOPlant", R::ComboText, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvExpPlant = v; }},
    {"CSV\\CSV_EXP_PLANT_ID", nullptr, R::Text, 0, 0, 0, 0, [](CsvSettings& csv, const QString& v) { csv.CsvExpPlantId = v; }},
    {"OPTIONS\\DONT_OVERWRITE_OXMO", "chkOverwriteOXMO", R::YesNoExact},
}};
// clang-format on

void validationMessage(const Services& services, const QString& prompt) {
    // Every validation message in this file goes through this one prompt, with the same buttons
    // value and title.
    services.ask(prompt, 48, "Validation failed");
}

qint16 wholeNumber(double value) {
    // When CInt yields no value, this raises error 6 "Overflow" instead of returning nullopt, so
    // the caller's whole apply is aborted rather than the stored value being kept.
    const auto number = TextConversions::CInt(value);
    if (!number)
        throw RaisedError(6, "Overflow");
    return *number;
}

} // namespace

// The span views the static table, so it stays valid for the program's life; its order is the load
// and apply order.
std::span<const AdvancedControl> AdvancedControls() {
    return kControls;
}

// Example for REFRESH_LOGSIZE (fallback 4096, load maximum 99999): "abc" shows 4096, "200000"
// shows 99999 and "2048" shows 2048. A row with loadMaximum 0 shows any number unclamped, such as
// "120" in a 0..99 field, and leaves the clamp to apply.
QString LoadedNumber(const AdvancedControl& control, const QString& stored) {
    // Shown as stored, so that a text that is no number meets the field's
    // validation on apply instead of turning silently into a number.
    if (control.rule == AdvancedRule::ShortNumber)
        return stored;
    const auto number = TextConversions::ToDouble(stored);
    if (!number)
        return QString::number(control.fallback);
    if (control.loadMaximum > 0 && *number > control.loadMaximum)
        return QString::number(control.loadMaximum);
    // QString::number reformats the text, so "0030" shows as "30" and "1.5" stays "1.5"; rounding
    // happens only on apply.
    return QString::number(*number);
}

// The rule sets how strict the match is. YesNoExact and OverwriteItem need exactly "YES".
// TrueFalseUpper accepts " true " after trimming and upper-casing. Every other rule, YesNoUpper
// included, accepts "yes " as "YES".
bool LoadedSwitch(AdvancedRule rule, const QString& stored) {
    switch (rule) {
    case AdvancedRule::YesNoExact:
    case AdvancedRule::OverwriteItem:
        return stored == QLatin1String("YES");
    case AdvancedRule::TrueFalseUpper:
        return stored.trimmed().toUpper() == QLatin1String("TRUE");
    default:
        return stored.trimmed().toUpper() == QLatin1String("YES");
    }
}

// There are two paths. ShortNumber converts to 16 bits first and then clamps, so for KEEP_LOGS_FOR
// "3" gives "7" and "5000" gives "1000", while a failed conversion raises Overflow. Other rows
// clamp the double and then round, so for REFRESH_LOG_SECONDS "150" gives "99" and "2.5" gives
// "2".
std::optional<QString> AppliedNumber(const Services& services, const AdvancedControl& control,
                                     const QString& text) {
    const auto number = TextConversions::ToDouble(text);
    // A text that is no number shows a message naming the key and returns nullopt, so the caller
    // keeps the stored value.
    if (!number) {
        validationMessage(services, "Invalid value provided for '" + QLatin1String(control.key) +
                                        "'. Will use previous value.");
        return std::nullopt;
    }
    if (control.rule == AdvancedRule::ShortNumber)
        return QString::number(
            qBound(qint16(control.minimum), wholeNumber(*number), qint16(control.maximum)));
    // Clamped before rounding, so no text can overflow; halves round to even.
    const double bounded = qBound(double(control.minimum), *number, double(control.maximum));
    return QString::number(qint32(std::nearbyint(bounded)));
}

// Unlike AppliedNumber, an out-of-range value here is reported before being corrected: "0" is
// reported and stored as "1", and "12000" is reported and stored as "9999".
std::optional<QString> AppliedPollWait(const Services& services, const QString& text) {
    const auto number = TextConversions::ToDouble(text);
    if (!number) {
        validationMessage(
            services,
            "Invalid value provided for Artificial Wait between Source Polling. Will use previous value.");
        return std::nullopt;
    }
    // The check looks at the text, not the number, so "5.0" also shows the rounding warning
    // although it is whole, while "5" does not.
    if (text.contains('.'))
        validationMessage(services,
                          "Artificial Wait between Source Polling field can only accept whole numbers. " +
                              text + " will be rounded to nearest whole number");
    // A value that CInt cannot convert raises Overflow here, before the 1..9999 bounds are
    // checked, so it fails the apply instead of becoming 9999.
    qint16 wait = wholeNumber(*number);
    if (wait < 1) {
        validationMessage(services,
                          "Invalid value provided for Artificial Wait between Source Polling. Will use "
                          "minimum value of 1.");
        wait = 1;
    } else if (wait > 9999) {
        validationMessage(services,
                          "Invalid value provided for Artificial Wait between Source Polling. Will use "
                          "maximum value of 9999.");
        wait = 9999;
    }
    return QString::number(wait);
}

} // namespace limsbridge
