// The settings of the advanced configuration dialog as data: one row per
// control with its key, the rule that loads the stored text, the clamp of a
// number and the rule that stores the control's value, plus the module-level
// CSV value a row refreshes. The rules are plain functions of text, so that
// the dialog only lays the controls out and walks the table.
#pragma once

#include <QString>

#include <optional>
#include <span>

namespace limsbridge {

class Services;
struct CsvSettings;

enum class AdvancedRule {
    Text,           //!< loaded as stored, stored as is
    TrimmedText,    //!< loaded as stored, stored trimmed
    ComboText,      //!< an editable combo: loaded as stored, its text stored as is
    WholeNumber,    //!< a whole number, clamped; a text that is no number keeps the stored value
    ShortNumber,    //!< loaded as stored; applied as WholeNumber, converted to 16 bits first, so
                    //!< that a larger value fails the apply
    YesNoUpper,     //!< check box, checked when the trimmed, upper-cased text is "YES"
    YesNoExact,     //!< check box, checked when the text is exactly "YES"
    TrueFalseUpper, //!< option pair, the first when the trimmed, upper-cased text is "TRUE"
    OverwriteItem,  //!< combo of "Overwrite" and "Append": Overwrite when exactly "YES"
    Scrambled,      //!< the cloud password, kept disguised
    Protection,     //!< the configuration protection switch, with its password dialogs
    PollWait,       //!< the artificial wait between source polls, with its own messages
};

struct AdvancedControl {
    const char* key;
    const char* control;
    AdvancedRule rule;
    //! For numbers: shown when the stored text is no number, the clamp, and
    //! the largest value shown at load (0: no limit).
    int fallback = 0;
    int minimum = 0;
    int maximum = 0;
    int loadMaximum = 0;
    //! Refreshes the module-level CSV value from the value applied (the clear
    //! text for the password).
    void (*refresh)(CsvSettings& csv, const QString& value) = nullptr;
};

//! Every control of the dialog, in the order they are loaded and applied.
std::span<const AdvancedControl> AdvancedControls();

//! The text a number field shows for a stored text.
QString LoadedNumber(const AdvancedControl& control, const QString& stored);
//! True when a switch (check box or the first option) is on for the stored text.
bool LoadedSwitch(AdvancedRule rule, const QString& stored);

//! A number field's text as stored: nullopt when it is no number (the caller
//! restores the stored value); raises the 16-bit overflow.
std::optional<QString> AppliedNumber(const Services& services, const AdvancedControl& control,
                                     const QString& text);

//! The poll wait as stored, with the messages it shows on the way: nullopt
//! when the text is no number.
std::optional<QString> AppliedPollWait(const Services& services, const QString& text);

//! The address the "Set to Default" button puts in the URL field.
inline constexpr const char* kDefaultCloudUrl = "https://api-eu.example.com";

} // namespace limsbridge
