/*
 * Turns a dialog template into live widgets. BuildDialog sets the font first, since the base units
 * measured from it scale the dialog's size and every control's place. Each control then comes from
 * the caller's factory or, failing that, from StandardControl, and is placed and noted by id and
 * as a tab stop where it has these. Once all places are known, the tab stops are chained in screen
 * order.
 */
#include "resources/DialogBuilder.h"

#include "controls/IPAddressCtrl.h"
#include "resources/TabOrder.h"

#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QSize DialogBaseUnits(const QFont &font)
{
    const QFontMetrics metrics(font);
    // The platform's own rule: the average width of the 52 Latin letters, rounded.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Integer rounding to the nearest pixel: an advance of 390 for the 52 letters is 7.5 on
    // average, and (390 / 26 + 1) / 2 = 8.
    const int width = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    return {width, metrics.height()};
}

QRect DialogUnitsToPixels(const QSize &baseUnits, int x, int y, int width, int height)
{
    // Multiplied before divided, so that little is lost to truncation: 50 units at a base width of
    // 7 give 350 / 4 = 87 pixels, where 7 / 4 first would give 50.
    const auto horizontal = [&](int units) { return units * baseUnits.width() / 4; };
    const auto vertical = [&](int units) { return units * baseUnits.height() / 8; };
    return {horizontal(x), vertical(y), horizontal(width), vertical(height)};
}

QFont DialogFont(const DialogTemplate &dialogTemplate)
{
    QFont font(QString::fromUtf8(dialogTemplate.FontName), dialogTemplate.PointSize);
    font.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
    return font;
}

namespace {

QWidget *StandardControl(const ControlTemplate &control, QWidget *parent)
{
    const QString caption = QString::fromUtf8(control.Caption);
    switch (control.Kind) {
    case ControlKind::DefaultPushButton: {
        auto *button = new QPushButton(caption, parent);
        button->setDefault(true);
        return button;
    }
    case ControlKind::PushButton:
        return new QPushButton(caption, parent);
    case ControlKind::AutoCheckBox:
        return new QCheckBox(caption, parent);
    case ControlKind::Edit:
        return new QLineEdit(parent);
    case ControlKind::StaticText:
        return new QLabel(caption, parent);
    case ControlKind::CentredStaticText: {
        auto *label = new QLabel(caption, parent);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return label;
    }
    case ControlKind::SunkenStaticText: {
        auto *label = new QLabel(caption, parent);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return label;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(caption, parent);
    case ControlKind::IPAddress:
        return new CIPAddressCtrl(parent);
    case ControlKind::ListView:
        break;
    }
    // A list view that the factory left to the builder gets a plain widget, which holds its place
    // and id but shows no list.
    return new QWidget(parent);
}

} // namespace

QHash<int, QWidget *> BuildDialog(QDialog &dialog, const DialogTemplate &dialogTemplate,
                                  const CustomControlFactory &customControl)
{
    dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.Caption));
    dialog.setFont(DialogFont(dialogTemplate));
    const QSize base = DialogBaseUnits(dialog.font());
    dialog.setFixedSize(DialogUnitsToPixels(base, 0, 0, dialogTemplate.Width, dialogTemplate.Height).size());

    QHash<int, QWidget *> controls;
    std::vector<QWidget *> tabStops;
    std::vector<QRect> tabStopPlaces;
    for (const ControlTemplate &control : dialogTemplate.Controls) {
        // An empty factory is not called, as calling an empty std::function throws.
        QWidget *widget = customControl ? customControl(control, &dialog) : nullptr;
        if (!widget)
            widget = StandardControl(control, &dialog);
        widget->setGeometry(DialogUnitsToPixels(base, control.X, control.Y, control.Width, control.Height));
        if (!control.TabStop()) {
            widget->setFocusPolicy(Qt::NoFocus);
        } else {
            // The two lists grow together: the order computed below holds indices that fit both.
            tabStops.push_back(widget);
            tabStopPlaces.push_back(widget->geometry());
        }
        if (control.Kind == ControlKind::GroupBox)
            widget->lower(); // a frame behind the controls it surrounds, never over them
        // Controls without an id stay out of the hash, where they would replace one another under
        // their one shared key.
        if (control.Id != NoControlId) {
            widget->setObjectName(QString::number(control.Id));
            controls.insert(control.Id, widget);
        }
    }
    // Tab follows the controls as they stand on the screen, not the template's order.
    const std::vector<size_t> order = ScreenTabOrder(tabStopPlaces, base.height());
    // Each call puts a widget straight after its predecessor, so the pairs must run from first to
    // last; fewer than two tab stops leave nothing to chain.
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(tabStops[order[i - 1]], tabStops[order[i]]);
    return controls;
}
