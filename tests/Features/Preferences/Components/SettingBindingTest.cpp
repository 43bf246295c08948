#include "Features/Preferences/Components/ComboSettingBinding.h"
#include "Features/Preferences/Components/SteppedSliderSettingBinding.h"
#include "Features/Preferences/Components/StepperSettingBinding.h"
#include "Features/Preferences/Components/ToggleSettingBinding.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr Setting<bool> flag{"key", true};
constexpr Setting<QString> mode{"key", "System"};
constexpr Setting<int> count{"key", 3};
constexpr Setting<int> percent{"key", 20};

// One kind of bound control, driven the way a person (or an import) would.
struct BoundControl {
    std::unique_ptr<QWidget> control;
    SettingBinding* binding = nullptr;
    std::function<void()> userEdit;       // what the user does
    QVariant editedValue;                 // what that stores
    QVariant importedValue;               // what arrives from elsewhere
    std::function<QVariant()> shownValue; // what the control shows, in the stored type
};

struct Case {
    const char* name;
    QVariant initial; // stored before the control is made; invalid: absent
    QVariant shownInitially;
    std::function<BoundControl(UserDefaults&)> make;
};

const Case cases[] = {
    {"toggle",
     {},
     true,
     [](UserDefaults& d) {
         auto* box = new QCheckBox;
         auto* binding = new ToggleSettingBinding(d, flag, box);
         return BoundControl{std::unique_ptr<QWidget>(box),
                             binding,
                             [box] { box->click(); },
                             false,
                             true,
                             [box] { return QVariant(box->isChecked()); }};
     }},
    {"combo", "Light", "Light",
     [](UserDefaults& d) {
         auto* picker = new QComboBox;
         auto* binding = new ComboSettingBinding(
             d, mode, {{"System", "System"}, {"Light", "Light"}, {"Dark", "Dark"}}, picker);
         return BoundControl{std::unique_ptr<QWidget>(picker),
                             binding,
                             [picker] {
                                 picker->setCurrentIndex(2);
                                 Q_EMIT picker->activated(2);
                             },
                             "Dark",
                             "System",
                             [picker] { return picker->currentData(); }};
     }},
    {"stepper", qint64(7), qint64(7),
     [](UserDefaults& d) {
         auto* stepper = new QSpinBox;
         auto* binding = new StepperSettingBinding(d, count, 1, 30, stepper);
         return BoundControl{std::unique_ptr<QWidget>(stepper),
                             binding,
                             [stepper] { stepper->stepUp(); },
                             qint64(8),
                             qint64(2),
                             [stepper] { return QVariant(qint64(stepper->value())); }};
     }},
    {"stepped slider", qint64(40), qint64(40),
     [](UserDefaults& d) {
         auto* slider = new QSlider;
         auto* binding = new SteppedSliderSettingBinding(d, percent, 0, 100, 10, slider);
         return BoundControl{std::unique_ptr<QWidget>(slider),
                             binding,
                             [slider] { slider->triggerAction(QAbstractSlider::SliderSingleStepAdd); },
                             qint64(50),
                             qint64(90),
                             [slider] { return QVariant(qint64(slider->value() * 10)); }};
     }},
};

// Edits are stored at once; a value stored elsewhere redraws the control and writes nothing back.
TEST(SettingBindingTest, EditsStoreAndOutsideChangesOnlyRedraw) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        UserDefaults defaults(home.filePath("defaults.json"));
        if (c.initial.isValid())
            defaults.set("key", c.initial);
        BoundControl bound = c.make(defaults);
        EXPECT_EQ(bound.shownValue(), c.shownInitially);

        QSignalSpy writes(&defaults, &UserDefaults::valueChanged);
        QSignalSpy edited(bound.binding, &SettingBinding::edited);
        QSignalSpy elsewhere(bound.binding, &SettingBinding::changedElsewhere);
        bound.userEdit();
        EXPECT_EQ(defaults.object("key"), bound.editedValue);
        EXPECT_EQ(writes.count(), 1);
        EXPECT_EQ(edited.count(), 1);
        EXPECT_EQ(elsewhere.count(), 0);

        defaults.set("key", bound.importedValue);
        EXPECT_EQ(bound.shownValue(), bound.importedValue);
        EXPECT_EQ(writes.count(), 2) << "the redraw wrote the value back";
        EXPECT_EQ(edited.count(), 1);
        ASSERT_EQ(elsewhere.count(), 1);
        EXPECT_EQ(elsewhere.at(0).at(0), bound.importedValue);

        // The same value again is no change for the control.
        defaults.set("key", bound.importedValue);
        EXPECT_EQ(elsewhere.count(), 1);
    }
}

// Values the control cannot show stay stored as they are.
TEST(SettingBindingTest, UnknownOrOutOfRangeValuesAreNotRewritten) {
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    defaults.set("mode", "Sepia");
    defaults.set("days", qint64(90));

    QComboBox picker;
    constexpr Setting<QString> storedMode{"mode", "System"};
    ComboSettingBinding combo(defaults, storedMode, {{"System", "System"}, {"Dark", "Dark"}}, &picker);
    EXPECT_EQ(picker.currentIndex(), -1);
    QSpinBox stepper;
    constexpr Setting<int> storedDays{"days", 3};
    StepperSettingBinding days(defaults, storedDays, 1, 30, &stepper);
    EXPECT_EQ(stepper.value(), 30);

    EXPECT_EQ(defaults.object("mode"), "Sepia");
    EXPECT_EQ(defaults.object("days"), qint64(90));
}

} // namespace
