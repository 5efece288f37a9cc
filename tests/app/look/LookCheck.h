// What a person sees of a window: every visible text with its rectangle on an X-screen grab,
// whether it is cut, whether it lies over another text, and its contrast measured from the grab's
// pixels (WCAG 2.x relative luminance; background: the commonest colour of the text's rectangle,
// text: its pixel farthest from it in luminance).
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QTextStream>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace look {

// Turns an 8-bit sRGB channel into linear light from 0 to 1. The linear piece covers 0 to 10 (10 /
// 255 is 0.0392) and the power curve starts at 11; 128 gives about 0.216, not one half.
inline double Channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored.
inline double Luminance(QRgb c) { return 0.2126 * Channel(qRed(c)) + 0.7152 * Channel(qGreen(c)) + 0.0722 * Channel(qBlue(c)); }

// The order of the arguments does not matter. Equal luminances give 1, and black against white
// gives 1.05 / 0.05 = 21. The added 0.05 also keeps the divisor above zero.
inline double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The contrast of what is drawn in rect of the grab against the rectangle's commonest colour.
inline double MeasureContrast(const QImage& grab, const QRect& rect)
{
    // Clipped first, because QImage::pixel must not be asked for a point outside the image. An
    // empty rest returns 0, which is below the lowest real contrast of 1 and so fails every
    // positive need.
    const QRect r = rect & grab.rect();
    if (r.isEmpty())
        return 0.0;
    QHash<QRgb, int> counts;
    // Alpha is forced to opaque so that pixels of one colour count together whatever their alpha
    // byte holds.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[grab.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    const double lb = Luminance(background);
    // Starts at the background itself, so a rectangle of a single colour yields a contrast of 1: a
    // text that was not drawn, or drawn in its background's colour, fails. Blended edge pixels lie
    // between the two luminances and so do not win over the glyph's full colour.
    double farthest = lb;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double l = Luminance(it.key());
        if (std::fabs(l - lb) > std::fabs(farthest - lb))
            farthest = l;
    }
    return Contrast(lb, farthest);
}

// One thing to measure. Collect and the scene loop fill in everything but the ratio, which Analyse
// sets once all the rectangles are known.
struct Text {
    QString kind;  // label, button, check, radio, indicator, mark, group, tab, combo, spin, edit, cell, header, scene
    // Already clipped to the visible part, so the measurement does not take in pixels of whatever
    // lies beyond it.
    QRect rect;    // on the grab
    bool enabled = true;
    // The lowest contrast accepted: 4.5 for ordinary text, 3.0 for large or disabled text and for
    // indicators and marks.
    double need = 4.5;
    double ratio = 0.0;
    QString text;
    QString cut;  // why the text is cut; empty when it is whole
    const QWidget* owner = nullptr;
};

// The PNG name ties a finding to the image and the size it was seen at, as one list can gather the
// results of several checks.
struct Finding {
    QString png;
    QString what;
};

// One look at a window: its grab, its texts and what is wrong with them.
class Look {
public:
    // A text a scene paints, in the coordinates of the widget it is painted on.
    void AddSceneText(const QWidget* on, const QRect& rect, const QString& text)
    {
        // Queued for the next check only, since Analyse empties the list. Scene texts must be
        // added again before each check, and the widget must live until then.
        m_scene.push_back({on, rect, text});
    }

    // Grabs window from the X screen and checks it; name is the PNG's name without the size.
    std::vector<Finding> Check(QWidget* window, const QString& name)
    {
        // Delivers pending layout and paint events first, so that the widget geometry read later
        // matches the pixels grabbed now.
        QCoreApplication::processEvents();
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        // Window id 0 means the screen as a whole: the region is taken as displayed, including
        // whatever lies over the window. The RGB32 conversion gives both entry points the same
        // pixel format.
        const QImage grab = screen->grabWindow(0, origin.x(), origin.y(), window->width(), window->height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        // Shown depends on this flag, so it has to be set before Analyse walks the widgets.
        m_offscreen = false;
        return Analyse(window, grab, origin, name);
    }

    // Checks an image a widget that is never shown rendered of itself (an exported frame).
    std::vector<Finding> CheckRendered(QWidget* root, const QImage& image, const QString& name)
    {
        // A widget that is never shown reports isVisible() as false for its whole tree; with this
        // flag Shown asks for visibility relative to the root instead.
        m_offscreen = true;
        return Analyse(root, image.convertToFormat(QImage::Format_RGB32), root->mapToGlobal(QPoint(0, 0)), name);
    }

private:
    // Clears the results of the last check, collects widget texts, then scene texts, measures
    // each, compares the pairs and writes the files last, when ratios and findings are complete.
    // The shared members are overwritten by each check, so the caller gets a copy of the findings.
    std::vector<Finding> Analyse(QWidget* window, const QImage& grab, const QPoint& origin, const QString& name)
    {
        m_png = QStringLiteral("%1@%2x%3.png").arg(name).arg(grab.width()).arg(grab.height());
        m_texts.clear();
        m_findings.clear();
        m_window = window;
        m_origin = origin;
        Collect(window);
        if (LightBase(grab))
            Find(QStringLiteral("the window stands on a light base: its edges are mostly light"));
        for (const SceneText& s : m_scene) {
            if (!s.on || !Shown(s.on))
                continue;
            Text t;
            t.kind = QStringLiteral("scene");
            // Mapped through global coordinates, so the painting widget may sit at any depth below
            // the window.
            t.rect = QRect(s.on->mapToGlobal(s.rect.topLeft()) - origin, s.rect.size());
            t.text = s.text;
            t.owner = s.on;
            const QRect visible = Visible(s.on);
            // A pixel or two of a glyph's bearing over the edge cuts nothing.
            if (!visible.adjusted(-2, -2, 2, 2).contains(t.rect))
                t.cut = QStringLiteral("outside the view it is drawn in");
            // Clipped only after the cut test above, which needs the full rectangle.
            t.rect &= visible;
            if (!t.rect.isEmpty())
                m_texts.push_back(t);
        }
        m_scene.clear();
        // One text can produce several findings, for example one for low contrast and one for
        // being cut.
        for (Text& t : m_texts) {
            t.ratio = MeasureContrast(grab, t.rect);
            if (t.ratio < t.need)
                Find(QStringLiteral("contrast %1 below %2: %3 \"%4\"")
                         .arg(t.ratio, 0, 'f', 2)
                         .arg(t.need, 0, 'f', 1)
                         .arg(t.kind, t.text));
            // Disabled text is dimmed: drawn as bright as enabled text it reads as usable.
            if (!t.enabled && t.kind != QLatin1String("indicator") && t.kind != QLatin1String("mark") && t.ratio >= 10.0)
                Find(QStringLiteral("disabled but as bright as enabled text (%1): %2 \"%3\"")
                         .arg(t.ratio, 0, 'f', 2)
                         .arg(t.kind, t.text));
            if (!t.cut.isEmpty())
                Find(QStringLiteral("cut (%1): %2 \"%3\"").arg(t.cut, t.kind, t.text));
        }
        // Each pair is compared once, so n texts cost n * (n - 1) / 2 comparisons. The limit on
        // cells in Cells helps to keep that number down.
        for (std::size_t a = 0; a < m_texts.size(); ++a)
            for (std::size_t b = a + 1; b < m_texts.size(); ++b) {
                const Text& x = m_texts[a];
                const Text& y = m_texts[b];
                // Indicators and marks are left out because they overlap by construction: a mark's
                // rectangle lies inside the indicator rectangle of the same box.
                if (x.kind == QLatin1String("indicator") || y.kind == QLatin1String("indicator") ||
                    x.kind == QLatin1String("mark") || y.kind == QLatin1String("mark"))
                    continue;
                // Shrinking both by a pixel lets neighbours touch or share up to 2 px. Spans 0..9
                // and 8..17 shrink to 1..8 and 9..16 and pass; 0..9 and 7..16 still meet at 8 and
                // are reported.
                if (x.rect.adjusted(1, 1, -1, -1).intersects(y.rect.adjusted(1, 1, -1, -1)))
                    Find(QStringLiteral("overlap: %1 \"%2\" and %3 \"%4\"").arg(x.kind, x.text, y.kind, y.text));
            }
        Write(grab);
        return m_findings;
    }

    // The window keeps the platform's light base (the program's look is dark): most pixels of the
    // ring along its edges are light.
    static bool LightBase(const QImage& grab)
    {
        const int ring = 3;
        // An image of 6 px or less in either direction is all ring and no inside, so it is not
        // judged.
        if (grab.width() <= 2 * ring || grab.height() <= 2 * ring)
            return false;
        int light = 0, all = 0;
        for (int y = 0; y < grab.height(); ++y)
            for (int x = 0; x < grab.width(); ++x) {
                // Jumps over the inside of a row. In a grab 100 px wide, x goes from 3 straight to
                // 97, so an inner row contributes 6 pixels: 0 to 2 and 97 to 99.
                if (x >= ring && x < grab.width() - ring && y >= ring && y < grab.height() - ring)
                    x = grab.width() - ring;
                light += Luminance(grab.pixel(x, y)) > 0.6;
                ++all;
            }
        // A strict majority: exactly half light does not count as a light base.
        return light * 2 > all;
    }

    // The root itself is accepted offscreen, since it need not be shown; its descendants count
    // unless they or a parent between them and the root are hidden.
    bool Shown(const QWidget* w) const { return m_offscreen ? (w == m_window || w->isVisibleTo(m_window)) : w->isVisible(); }

    // The rectangle stays in the coordinates of the widget until Analyse maps it, so the widget
    // may still move between AddSceneText and the check.
    struct SceneText {
        const QWidget* on;
        QRect rect;
        QString text;
    };

    void Find(const QString& what) { m_findings.push_back({m_png, what}); }

    // Widths have to be measured on the words as displayed: "<b>On</b>" is two letters wide, not
    // nine. For AutoText the decision uses the same Qt::mightBeRichText guess as QLabel.
    static QString Plain(const QString& text, Qt::TextFormat format)
    {
        if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument doc;
            doc.setHtml(text);
            return doc.toPlainText();
        }
        return text;
    }

    // The part of w a person can see, in grab coordinates: clipped by every ancestor.
    QRect Visible(const QWidget* w) const
    {
        // Starts from the widget's own rectangle and narrows it at each parent up to and including
        // the checked window. The result is empty when some parent hides all of it.
        QRect r(w->mapToGlobal(QPoint(0, 0)) - m_origin, w->size());
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            r &= QRect(p->mapToGlobal(QPoint(0, 0)) - m_origin, p->size());
            if (p == m_window)
                break;
        }
        return r;
    }

    // Why a text rect clipped to what is visible is cut: "" when the rest is reachable by scrolling.
    QString Clipped(const QWidget* w, const QRect& full, const QRect& visible) const
    {
        if (visible.contains(full))
            return QString();
        // Looks upwards for the nearest scroll area whose viewport holds the widget; only that one
        // decides. The walk starts at the parent, so a widget that is itself a viewport does not
        // find its own scroll area here. AddIn handles that case.
        for (const QWidget* p = w->parentWidget(); p && p != m_window; p = p->parentWidget()) {
            const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            if (area && area->viewport() == p) {
                // Nothing of it shown: which way it lies beyond the viewport.
                const QRect shown = visible.isEmpty() ? Visible(p) : visible;
                // Each direction is judged alone. With a viewport of x 0..99 and a text at
                // 80..139, only the horizontal policy matters, and a bar that appears as needed
                // makes the text reachable.
                const bool xCut = full.left() < shown.left() || full.right() > shown.right();
                const bool yCut = full.top() < shown.top() || full.bottom() > shown.bottom();
                const bool xOk = !xCut || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
                const bool yOk = !yCut || area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
                if (xOk && yOk)
                    return QString();
                return QStringLiteral("clipped by a scroll area that does not scroll that way");
            }
        }
        return QStringLiteral("clipped, not reachable by scrolling");
    }

    // Only the corner is mapped; the size is kept, as widget and grab coordinates are taken to
    // have the same scale.
    QRect ToGrab(const QWidget* w, const QRect& local) const
    {
        return QRect(w->mapToGlobal(local.topLeft()) - m_origin, local.size());
    }

    // The way in for widget texts. It decides on the needed contrast, clips to what is visible and
    // stores the text, but it may also return without storing anything: for blank, squeezed,
    // hidden or mostly scrolled-out texts. Callers that change the last entry must therefore check
    // that m_texts has grown.
    void Add(const QWidget* w, const QString& kind, const QString& text, const QRect& local, QString cut = QString(),
             double need = -1.0)
    {
        if (text.trimmed().isEmpty())
            return;
        // Line breaks and tabs become spaces, because the text ends up as one field of a
        // tab-separated row.
        const QString shown = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
        // A text squeezed to nothing, or lying wholly outside what its parents show, is cut as well.
        if (local.isEmpty()) {
            Find(QStringLiteral("cut (squeezed to nothing): %1 \"%2\"").arg(kind, shown));
            return;
        }
        Text t;
        t.kind = kind;
        t.text = shown;
        t.owner = w;
        t.enabled = w->isEnabled();
        const QFont f = w->font();
        // pointSizeF is -1 for a font sized in pixels. Those are converted at 96 dpi: 24 px gives
        // 24 * 72 / 96 = 18 points, which counts as large.
        const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / 96.0;
        const bool large = points >= 18.0 || (f.bold() && points >= 14.0);
        // An explicit need wins over the rule; the default of -1 leaves the choice to the font and
        // the enabled state.
        t.need = need > 0 ? need : (!t.enabled || large ? 3.0 : 4.5);
        const QRect full = ToGrab(w, local);
        const QRect visible = full & Visible(w);
        // With nothing visible there are no pixels to measure, so the text is not stored. It is
        // reported only when scrolling could not bring it into view.
        if (visible.isEmpty()) {
            const QString why = Clipped(w, full, visible);
            if (!why.isEmpty())
                Find(QStringLiteral("cut (%1, nothing of it shown): %2 \"%3\"").arg(why, kind, shown));
            return;
        }
        // The caller's reason takes precedence, as it is the more exact one; clipping by the
        // parents is asked about only when there is none.
        if (cut.isEmpty())
            cut = Clipped(w, full, visible);
        // Mostly scrolled out of its view: read once scrolled to, not measurable on a sliver.
        if (cut.isEmpty() && (visible.height() * 2 < full.height() || visible.width() * 2 < full.width()))
            return;
        t.cut = cut;
        t.rect = visible;
        m_texts.push_back(t);
    }

    // Places a text of the given size inside a rectangle as Qt would, with left and right swapped
    // in right-to-left layouts. The size is limited to the rectangle, so the result never sticks
    // out: 40x10 centred in 100x20 at the origin lands at (30, 5).
    static QRect Aligned(const QWidget* w, Qt::Alignment alignment, const QSize& size, const QRect& in)
    {
        return QStyle::alignedRect(w->layoutDirection(), QStyle::visualAlignment(w->layoutDirection(), alignment),
                                   size.boundedTo(in.size()), in);
    }

    // Walks the widget tree depth first and handles each widget by the first cast that fits. The
    // order of the casts matters: check boxes and radio buttons are also QAbstractButtons, and a
    // QHeaderView is also a QAbstractItemView, so the derived types must come first.
    void Collect(QWidget* w)
    {
        // Returning here leaves out the whole subtree of a hidden widget.
        if (!Shown(w))
            return;
        // A child that is a window of its own, such as a dialog, has its own place on the screen
        // and would be measured against the wrong pixels.
        if (w != m_window && w->isWindow())
            return;
        const QFontMetrics fm = w->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->pixmap(Qt::ReturnByValue).isNull()) {
                const QString text = Plain(label->text(), label->textFormat());
                const QRect in = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                                -label->margin());
                const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
                // The huge bounds let the text take the room it wants. With word wrap only the
                // width is held to the label's, so an overlong text shows up as too much height.
                // Alignment is masked out because only the size is used here; Aligned does the
                // placing.
                const QRect needed = fm.boundingRect(QRect(in.topLeft(), QSize(label->wordWrap() ? in.width() : 100000, 100000)),
                                                     flags & ~Qt::AlignVertical_Mask & ~Qt::AlignHorizontal_Mask, text);
                QString cut;
                // Small tolerances absorb rounding in the font metrics. A label 80 px wide whose
                // text needs 95 is reported as "80 px wide, its text 95".
                if (needed.width() > in.width() + 1)
                    cut = QStringLiteral("%1 px wide, its text %2").arg(in.width()).arg(needed.width());
                else if (needed.height() > in.height() + 2)
                    cut = QStringLiteral("%1 px high, its text %2").arg(in.height()).arg(needed.height());
                else if (text.contains(QChar(0x2026)) && label->toolTip().isEmpty())
                    cut = QStringLiteral("elided without a tool tip");
                Add(w, QStringLiteral("label"), text, Aligned(w, label->alignment(), needed.size(), in), cut);
            }
        } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
            Button(check, QStyle::SE_CheckBoxContents, QStyle::SE_CheckBoxIndicator, QStringLiteral("check"));
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            Button(radio, QStyle::SE_RadioButtonContents, QStyle::SE_RadioButtonIndicator, QStringLiteral("radio"));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // The ampersand marks the shortcut letter and is not drawn as such: "&Open" is
            // measured as "Open".
            const QString text = QString(button->text()).remove(QLatin1Char('&'));
            const QRect in = button->rect().adjusted(1, 1, -1, -1);
            int width = fm.horizontalAdvance(text);
            // The icon shares the button's width with the text; 4 px stand for the gap between
            // them.
            if (!button->icon().isNull())
                width += button->iconSize().width() + 4;
            const QString cut =
                width > in.width() ? QStringLiteral("%1 px for a text of %2").arg(in.width()).arg(width) : QString();
            // The text's alignment is the style sheet's: the button's inside stands for it.
            Add(w, QStringLiteral("button"), text, button->rect().adjusted(2, 2, -2, -2), cut);
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            // QGroupBox keeps initStyleOption protected, so the option is filled in by hand with
            // what the style needs to place the title.
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.lineWidth = 1;
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            // The check box shifts the title, so the style has to know about it.
            if (group->isCheckable())
                option.subControls |= QStyle::SC_GroupBoxCheckBox;
            const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            const QString text = QString(group->title()).remove(QLatin1Char('&'));
            const QString cut = title.right() >= group->width() || fm.horizontalAdvance(text) > title.width() + 1
                                    ? QStringLiteral("title wider than the box")
                                    : QString();
            Add(w, QStringLiteral("group"), text, Aligned(w, Qt::AlignCenter, QSize(fm.horizontalAdvance(text), fm.height()), title), cut);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            // A bar narrower than its size hint cannot show all its tabs at once. Only the
            // horizontal rounded shapes are judged, and the reason is then attached to each tab
            // still in view.
            const bool scrolls = tabs->sizeHint().width() > tabs->width() + 1 &&
                                 (tabs->shape() == QTabBar::RoundedNorth || tabs->shape() == QTabBar::RoundedSouth);
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect r = tabs->tabRect(i);
                const QString text = QString(tabs->tabText(i)).remove(QLatin1Char('&'));
                QString cut = scrolls ? QStringLiteral("the tabs need scroll buttons") : QString();
                if (!r.intersects(tabs->rect()))
                    continue;
                // Add takes the enabled state from the whole bar, so a single disabled tab is
                // corrected afterwards. The size comparison makes sure that back() is this tab and
                // not an earlier text that Add did not replace.
                const std::size_t before = m_texts.size();
                Add(w, QStringLiteral("tab"), text,
                    Aligned(w, Qt::AlignCenter, QSize(fm.horizontalAdvance(text), fm.height()), r), cut);
                if (m_texts.size() > before && !tabs->isTabEnabled(i)) {
                    m_texts.back().enabled = false;
                    m_texts.back().need = 3.0;
                }
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            const QString text = combo->currentText();
            // The text of an editable combo box can be scrolled in its line edit, so only a fixed
            // one is held to the field's width.
            const QString cut = !combo->isEditable() && fm.horizontalAdvance(text) > field.width() + 1
                                    ? QStringLiteral("%1 px for a text of %2").arg(field.width()).arg(fm.horizontalAdvance(text))
                                    : QString();
            Add(w, QStringLiteral("combo"), text,
                Aligned(w, Qt::AlignLeft | Qt::AlignVCenter, QSize(fm.horizontalAdvance(text), fm.height()), field), cut);
            return;  // its line edit and list are its own
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            const QLineEdit* edit = spin->findChild<QLineEdit*>();
            if (edit) {
                const QString text = edit->text();
                // The line edit's geometry is relative to its parent, the spin box, which is the
                // widget handed to Add.
                const QRect r(edit->geometry());
                const QString cut = fm.horizontalAdvance(text) > r.width()
                                        ? QStringLiteral("%1 px for a text of %2").arg(r.width()).arg(fm.horizontalAdvance(text))
                                        : QString();
                Add(w, QStringLiteral("spin"), text,
                    Aligned(w, edit->alignment(), QSize(fm.horizontalAdvance(text), fm.height()), r), cut);
            }
            // Stops before the children, or the inner line edit would be collected a second time
            // as an "edit" and overlap its own spin box.
            return;
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // For other echo modes the text is left empty, and Add drops it.
            const QString text = edit->echoMode() == QLineEdit::Normal ? edit->displayText() : QString();
            const QRect r = edit->contentsRect().adjusted(2, 0, -2, 0);
            // A free text scrolls in its field; a fixed format (an input mask) must fit whole.
            const QString cut = !edit->inputMask().isEmpty() && fm.horizontalAdvance(text) > r.width() + 1
                                    ? QStringLiteral("%1 px for a fixed-format text of %2").arg(r.width()).arg(fm.horizontalAdvance(text))
                                    : QString();
            Add(w, QStringLiteral("edit"), text,
                Aligned(w, edit->alignment(), QSize(fm.horizontalAdvance(text), fm.height()), r), cut);
        } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
            if (bar->isTextVisible())
                Add(w, QStringLiteral("progress"), bar->text(),
                    Aligned(w, Qt::AlignCenter, QSize(fm.horizontalAdvance(bar->text()), fm.height()), bar->rect()));
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            Header(header);
            return;
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            // Does not return afterwards: the view's headers are its child widgets and are reached
            // by the loop below.
            Cells(view);
        }
        for (QObject* child : w->children())
            if (auto* cw = qobject_cast<QWidget*>(child))
                Collect(cw);
    }

    // Shared by check boxes and radio buttons, which differ only in the style elements passed in.
    // It adds up to three entries: the caption, the indicator and, when checked, the mark.
    void Button(QAbstractButton* b, QStyle::SubElement contents, QStyle::SubElement indicator, const QString& kind)
    {
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        option.icon = b->icon();
        option.iconSize = b->iconSize();
        const QRect in = b->style()->subElementRect(contents, &option, b);
        const QRect box = b->style()->subElementRect(indicator, &option, b);
        const QFontMetrics fm = b->fontMetrics();
        const QString text = QString(b->text()).remove(QLatin1Char('&'));
        const int width = fm.horizontalAdvance(text);
        const QString cut = !text.isEmpty() && width > in.width() + 1
                                ? QStringLiteral("%1 px for a text of %2").arg(in.width()).arg(width)
                                : QString();
        Add(b, kind, text, Aligned(b, Qt::AlignLeft | Qt::AlignVCenter, QSize(width, fm.height()), in), cut);
        // The indicator against what is around it.
        Text t;
        t.kind = QStringLiteral("indicator");
        // A box without a caption is named after its object name, so that a finding can still be
        // traced to a widget.
        t.text = kind + QLatin1Char(' ') + (text.isEmpty() ? b->objectName() : text);
        t.owner = b;
        t.enabled = b->isEnabled();
        t.need = 3.0;
        // Grown by 2 px on each side to take in the surroundings: a 13x13 box is measured as
        // 17x17. The mark below uses the same box shrunk by 2 px, 9x9, to leave out the border.
        t.rect = ToGrab(b, box.adjusted(-2, -2, 2, 2)) & Visible(b);
        if (!t.rect.isEmpty())
            m_texts.push_back(t);
        // A checked box's mark against the box's own fill: a faint mark reads as unchecked.
        if (b->isChecked()) {
            t.kind = QStringLiteral("mark");
            t.rect = ToGrab(b, box.adjusted(2, 2, -2, -2)) & Visible(b);
            if (!t.rect.isEmpty())
                m_texts.push_back(t);
        }
    }

    void Header(QHeaderView* header)
    {
        const QFontMetrics fm = header->fontMetrics();
        QAbstractItemModel* model = header->model();
        if (!model)
            return;
        // The index is the logical one; sectionViewportPosition accounts for moved sections and
        // for scrolling.
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            const int at = header->sectionViewportPosition(i);
            const int size = header->sectionSize(i);
            const QRect r = header->orientation() == Qt::Horizontal ? QRect(at, 0, size, header->height())
                                                                    : QRect(0, at, header->width(), size);
            if (!r.intersects(header->viewport()->rect()))
                continue;
            const QString text = model->headerData(i, header->orientation(), Qt::DisplayRole).toString();
            // Allows 8 px for the margins around a title: a text of 50 px in a section of 57 needs
            // 58 and is reported.
            const int width = fm.horizontalAdvance(text) + 8;
            const QString cut = header->orientation() == Qt::Horizontal && width > size
                                    ? QStringLiteral("%1 px for a title of %2").arg(size).arg(width)
                                    : QString();
            // The section is clipped to the viewport before the title is centred, so a partly
            // scrolled section has its title placed in the part still showing.
            AddIn(header->viewport(), QStringLiteral("header"), text,
                  Aligned(header, Qt::AlignCenter, QSize(fm.horizontalAdvance(text), fm.height()), r & header->viewport()->rect()), cut);
        }
    }

    // Visits the model's top-level rows and checks the cells whose rectangle meets the viewport.
    // Cell texts go through AddIn with the viewport as their widget, because visualRect is in
    // viewport coordinates.
    void Cells(QAbstractItemView* view)
    {
        QAbstractItemModel* model = view->model();
        QWidget* port = view->viewport();
        if (!model || !Shown(port))
            return;
        const QFontMetrics fm = view->fontMetrics();
        const QRect area = port->rect();
        int shown = 0;
        const bool scrollsX = view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        // The limit is tested once per row, so the row that reaches 400 is still finished.
        for (int row = 0; row < model->rowCount() && shown < 400; ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                const QRect cell = view->visualRect(index);
                if (!cell.intersects(area))
                    continue;
                ++shown;
                const QString text = index.data(Qt::DisplayRole).toString();
                if (index.flags() & Qt::ItemIsUserCheckable)
                    CellIndicator(view, index, cell, text);
                if (text.isEmpty())
                    continue;
                // For a text of several lines the widest line decides.
                int width = 0;
                for (const QString& line : text.split(QLatin1Char('\n')))
                    width = std::max(width, fm.horizontalAdvance(line));
                const QRect inner = cell.adjusted(3, 0, -3, 0);
                int icon = 0;
                // Room taken by an icon or check box before the text: the icon width plus 4 px, or
                // 20 px when the view sets no icon size.
                if (!index.data(Qt::DecorationRole).isNull() || index.flags() & Qt::ItemIsUserCheckable)
                    icon = view->iconSize().isValid() ? view->iconSize().width() + 4 : 20;
                QString cut;
                const bool tip = !index.data(Qt::ToolTipRole).toString().isEmpty();
                // A tool tip excuses a narrow cell, since the full text can be read there.
                if (width + icon > inner.width() && !tip)
                    cut = QStringLiteral("a cell %1 px wide for a text of %2").arg(inner.width()).arg(width + icon);
                else if (!scrollsX && cell.right() > area.right() && !tip)
                    cut = QStringLiteral("a cell wider than its view");
                QRect textRect = inner.adjusted(icon, 0, 0, 0);
                const QVariant align = index.data(Qt::TextAlignmentRole);
                const Qt::Alignment alignment =
                    align.isValid() ? Qt::Alignment(align.toInt()) : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
                textRect = Aligned(view, alignment, QSize(width, fm.height()), textRect);
                // With horizontal scrolling switched off, a text pushed wholly out of the view is
                // not passed over by AddIn but goes on to Add, which reports it as squeezed to
                // nothing.
                AddIn(port, QStringLiteral("cell"), text, textRect & area, cut, scrollsX);
            }
        }
    }

    // A cell's check box against what is around it, where the view's style puts it.
    void CellIndicator(QAbstractItemView* view, const QModelIndex& index, const QRect& cell, const QString& text)
    {
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.rect = cell;
        // The style lays out a check box only when this feature is set, and HasDisplay tells it
        // that a text shares the cell. Both can influence where the box lands.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        option.checkState = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
        option.text = text;
        if (!text.isEmpty())
            option.features |= QStyleOptionViewItem::HasDisplay;
        const QVariant align = index.data(Qt::TextAlignmentRole);
        option.displayAlignment =
            align.isValid() ? Qt::Alignment(align.toInt()) : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
        const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        Text t;
        t.kind = QStringLiteral("indicator");
        // A box without a text is named by its row number, counted from 0.
        t.text = QStringLiteral("cell box ") + (text.isEmpty() ? QString::number(index.row()) : text);
        t.owner = view->viewport();
        t.enabled = view->isEnabled();
        t.need = 3.0;
        // Clipped to the viewport in local coordinates first, then to what the outer parents let
        // through.
        t.rect = ToGrab(view->viewport(), box.adjusted(-2, -2, 2, 2) & view->viewport()->rect()) & Visible(view->viewport());
        if (!t.rect.isEmpty())
            m_texts.push_back(t);
    }

    // Wraps Add for texts painted on a view's viewport. Clipped starts its search above the
    // viewport and so cannot see that the view itself scrolls; that is made up for here by
    // clearing its "clipped" reasons. Reasons given by the caller stay, as they do not start with
    // that word.
    void AddIn(const QWidget* port, const QString& kind, const QString& text, const QRect& local, const QString& cut,
               bool scrolls = true)
    {
        // Scrolled out of its view: reachable by scrolling.
        if (scrolls && !local.intersects(port->rect()))
            return;
        const std::size_t before = m_texts.size();
        Add(port, kind, text, local, cut);
        if (m_texts.size() > before && m_texts.back().cut.startsWith(QLatin1String("clipped")) && scrolls)
            m_texts.back().cut.clear();
    }

    // Writes nothing unless ZELK_LOOK_DIR is set; the findings go back to the caller either way.
    // The image is replaced on each run, while rows are appended to the two tables.
    void Write(const QImage& grab)
    {
        const QString dir = qEnvironmentVariable("ZELK_LOOK_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        grab.save(QDir(dir).filePath(m_png));
        const auto append = [&](const QString& file, const QString& header, const QStringList& lines) {
            QFile f(QDir(dir).filePath(file));
            // Asked before opening, because opening for append creates the file. The header line
            // is therefore written once, however many checks add rows.
            const bool fresh = !f.exists();
            if (!f.open(QIODevice::Append | QIODevice::Text))
                return;
            QTextStream out(&f);
            // Fixes the encoding, which would otherwise follow the system's locale.
            out.setCodec("UTF-8");
            if (fresh)
                out << header << '\n';
            for (const QString& line : lines)
                out << line << '\n';
        };
        QStringList texts;
        for (const Text& t : m_texts)
            texts << QStringList{m_png,
                                 t.kind,
                                 QString::number(t.rect.x()),
                                 QString::number(t.rect.y()),
                                 QString::number(t.rect.width()),
                                 QString::number(t.rect.height()),
                                 t.enabled ? QStringLiteral("1") : QStringLiteral("0"),
                                 QString::number(t.need, 'f', 1),
                                 QString::number(t.ratio, 'f', 2),
                                 t.text}
                         .join(QLatin1Char('\t'));
        append(QStringLiteral("texts.tsv"), QStringLiteral("png\tkind\tx\ty\tw\th\tenabled\tneed\tratio\ttext"), texts);
        QStringList findings;
        for (const Finding& f : m_findings)
            findings << f.png + QLatin1Char('\t') + f.what;
        append(QStringLiteral("findings.tsv"), QStringLiteral("png\tfinding"), findings);
    }

    // Not owned, and set anew by each check. Shown, Visible and Clipped all use it as the top of
    // the tree.
    QWidget* m_window = nullptr;
    bool m_offscreen = false;
    // The global position of the grab's top left corner. Subtracting it turns global coordinates
    // into grab coordinates.
    QPoint m_origin;
    QString m_png;
    std::vector<Text> m_texts;
    std::vector<Finding> m_findings;
    // Filled between checks and emptied at the end of Analyse, unlike the texts and findings,
    // which are cleared at its start.
    std::vector<SceneText> m_scene;
};

}  // namespace look
