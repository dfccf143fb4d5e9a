#include "date_picker.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include "schedule.h"

namespace {

// The picker as a date picker with a drop-down calendar is used from the keyboard: Tab leaves it
// at once; Left and Right go from field to field (year, month, day), Up and Down change the
// field; F4 and Alt+Down open the calendar, where Enter takes the day and Escape closes it.
class DatePicker : public QDateEdit {
public:
    explicit DatePicker(const QLocale& locale, QWidget* parent) : QDateEdit(parent) {
        setLocale(locale);
        setCalendarPopup(true);
        QCalendarWidget* calendar = calendarWidget();
        calendar->setLocale(locale);
        if (locale.language() == QLocale::Japanese) YearBeforeMonth(calendar);
        lineEdit()->installEventFilter(this);
    }

    void OpenCalendar() {
        // The calendar opens as a click on the drop-down arrow opens it.
        const QPoint arrow(width() - 4, height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        mousePressEvent(&press);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
                QWidget::focusNextPrevChild(key->key() == Qt::Key_Tab &&
                                            !(key->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
        return QDateEdit::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        const int key = event->key();
        if ((key == Qt::Key_F4 && mods == Qt::NoModifier) ||
            (key == Qt::Key_Down && mods == Qt::AltModifier)) {
            OpenCalendar();
            return;
        }
        if ((key == Qt::Key_Left || key == Qt::Key_Right) && mods == Qt::NoModifier) {
            const int next = currentSectionIndex() + (key == Qt::Key_Right ? 1 : -1);
            if (next >= 0 && next < sectionCount()) setCurrentSectionIndex(next);
            setSelectedSection(currentSection());
            m_movedOnItself = false;
            return;
        }
        // "2024/03/15" as people type it: once a field is full the picker moves to the next by
        // itself, and the separator typed after it is that move, not one more.
        const QString text = event->text();
        const bool separator =
            text.size() == 1 && !text[0].isDigit() && text[0].isPrint() && !text[0].isSpace();
        if (separator && m_movedOnItself) {
            m_movedOnItself = false;
            return;
        }
        const int before = currentSectionIndex();
        QDateEdit::keyPressEvent(event);
        m_movedOnItself = text.size() == 1 && text[0].isDigit() && currentSectionIndex() != before;
    }

    // A click on a field selects the whole field, so that what is typed replaces it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            !lineEdit()->hasSelectedText()) {
            m_movedOnItself = false;
            QTimer::singleShot(0, this, [this] { setSelectedSection(currentSection()); });
        }
        return QDateEdit::eventFilter(watched, event);
    }

    void focusInEvent(QFocusEvent* event) override {
        m_movedOnItself = false;
        QDateEdit::focusInEvent(event);
    }

private:
    // "2024年12月" rather than "12月 2024": the year button first, with its 年.
    static void YearBeforeMonth(QCalendarWidget* calendar) {
        auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
        auto* month = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_monthbutton"));
        auto* year = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_yearbutton"));
        auto* yearEdit = calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
        auto* row = bar ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
        if (!row || !month || !year || !yearEdit) return;
        const int monthAt = row->indexOf(month);
        const int yearAt = row->indexOf(year);
        if (monthAt < 0 || yearAt <= monthAt) return;
        delete row->takeAt(yearAt);
        delete row->takeAt(monthAt);
        row->insertWidget(monthAt, year);
        row->insertWidget(yearAt, month);
        yearEdit->setSuffix(QStringLiteral("年"));
        // The button takes the edit's text when the shown month changes; once now.
        calendar->setCurrentPage(calendar->yearShown(), calendar->monthShown());
        static_cast<QToolButton*>(year)->setText(yearEdit->text());
    }

    bool m_movedOnItself = false;  // the last digit typed filled a field and moved on
};

// A date format the picker can edit in any century: a two-digit year becomes four digits.
QString PickerFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

}  // namespace

QDateEdit* MakeDatePicker(const QLocale& locale, QWidget* parent) {
    auto* date = new DatePicker(locale, parent);
    date->setDisplayFormat(PickerFormat(locale));
    date->setDateRange(kFirstRunDate, kLastRunDate);
    return date;
}
