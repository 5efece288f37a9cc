// The bathymetric key table against kestro: the head command of each key, carrying the step from
// the record read before the press, and the records that come back from the head and the
// display processing.

#include "app/KeyShortcutHandler.h"
#include "facade/live/BathyFixture.h"
#include "services/FilePath.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace zelk_gui_facade;

namespace {

// The facade seam over one connected sub-facade.
class OneBathyFacade : public KeyShortcutFacade {
public:
    // Holds a share of the connected sub-facade, so the targets handed out below all act on the
    // same head and records.
    explicit OneBathyFacade(std::shared_ptr<BathyVeduru> bathy) : m_bathy(std::move(bathy)) {}
    // The id is arbitrary, but it must match the one GetBathyVeduru accepts: a lookup with an id
    // other than 7 gets null, so the current id has to be carried through to the lookup.
    int GetCurrentProtegeId() override { return 7; }
    std::shared_ptr<KeyShortcutTarget> GetBathyVeduru(int id) override
    {
        // Each lookup wraps the sub-facade in a new target. What has to last from one press to the
        // next therefore lives in the sub-facade, not in the target.
        return id == 7 ? std::make_shared<BathyKeyTarget>(m_bathy) : nullptr;
    }
    // Null here and for playback leaves the bathymetric target as the only one the handler can
    // obtain.
    std::shared_ptr<KeyShortcutTarget> GetFWDVeduru(int) override { return nullptr; }
    std::shared_ptr<KeyShortcutTarget> GetPlaybackVeduru(int) override { return nullptr; }

private:
    std::shared_ptr<BathyVeduru> m_bathy;
};

// Counts the presses normal key processing brings (QTest's modifier presses left out).
class Window : public QMainWindow {
public:
    // Read before and after a press: an unchanged count means the handler consumed the key, a
    // higher one that the key came through to the window.
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // QTest::keyClick sends Shift, Control and Alt as key presses of their own. Counted, the
        // Shift of a handled Shift+E would raise the count by one and the row would look
        // unhandled.
        if (e->key() != Qt::Key_Shift && e->key() != Qt::Key_Control && e->key() != Qt::Key_Alt)
            ++presses;
        QMainWindow::keyPressEvent(e);
    }
};

// The records at one moment, kept by value, so a "before" stays as it was while the sub-facade
// moves on.
struct Snapshot {
    BathyState state;
    TXState tx;
    OptionsSettings options;
    TVGSettings tvg;
    bool showSettings = false;
};

// Commands are compared as text, so expected numbers go through QString's default format of at
// most six significant digits: 130.0 becomes "130" and 0.5 stays "0.5".
QString N(double v) { return QString::number(v); }

// Token i of the first command line that begins with the word.
QString Token(const QStringList& lines, const QString& word, int i)
{
    // Token 0 is the command word itself, so in "set_tx 400 80" token 2 is "80". A command that
    // was not sent yields "<no set_tx>", which matches no expected number and names the missing
    // command in the failure text.
    for (const QString& line : lines)
        if (line.section(QLatin1Char(' '), 0, 0) == word)
            return line.section(QLatin1Char(' '), i, i);
    return QStringLiteral("<no %1>").arg(word);
}

class BathyKeysOnKestro : public BathyOnKestro {
protected:
    Snapshot Take()
    {
        // Delivers the events queued for this thread first, so that record updates already posted
        // are in the snapshot.
        QCoreApplication::processEvents();
        // The order must follow the members of Snapshot, since they are filled by position.
        return {veduru->GetBathyState(), veduru->GetTXState(), veduru->GetOptions(), veduru->GetTVGSettings(),
                protege->showSettingsDock};
    }

    // Declared before the window, hence destroyed after it: the facade is still there while the
    // window is torn down.
    std::shared_ptr<OneBathyFacade> facade;
    Window window;
};

// The rows run in order on one connection and nothing is reset between them, so each steps from
// where the last one left the head. Opposite keys are mostly paired for this reason: A adds 10
// degrees, S takes them off again.
TEST_F(BathyKeysOnKestro, EachKeyStepsFromTheRecordAndReachesTheHead)
{
    ConnectSingle();
    facade = std::make_shared<OneBathyFacade>(veduru);
    // An event filter sees the press before the window's keyPressEvent does, which is what makes
    // the press count tell handled keys from the rest.
    window.installEventFilter(new KeyShortcutHandler(facade, &window));

    using Lines = QStringList;
    // A null "sent" is a check too: the press must then send no command at all.
    struct Row {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
        // What the head got, as (sent, expected) pairs from the record before the press.
        std::function<std::vector<std::pair<QString, QString>>(const Lines&, const Snapshot&)> sent;
        // The record that follows, from before and after (none: nothing to read back).
        std::function<bool(const Snapshot&, const Snapshot&)> follows;
    };
    using P = std::vector<std::pair<QString, QString>>;
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier;
    // Q and W compare the joined lines, so exactly one command may go out; a second would give
    // "on|..." and fail. The rows using Token look at one argument and let other commands pass.
    const Row rows[] = {
        {Qt::Key_Q, none, true, [](const Lines& l, const Snapshot&) { return P{{l.join("|"), "on"}}; }, nullptr},
        {Qt::Key_A, none, true,
         [](const Lines& l, const Snapshot& b) { return P{{Token(l, "opening_angle", 1), N(b.state.openingAngle + 10)}}; },
         [](const Snapshot& b, const Snapshot& a) { return a.state.openingAngle == b.state.openingAngle + 10; }},
        {Qt::Key_S, none, true,
         [](const Lines& l, const Snapshot& b) { return P{{Token(l, "opening_angle", 1), N(b.state.openingAngle - 10)}}; },
         [](const Snapshot& b, const Snapshot& a) { return a.state.openingAngle == b.state.openingAngle - 10; }},
        {Qt::Key_E, none, true,
         [](const Lines& l, const Snapshot& b) { return P{{Token(l, "range", 1), N(b.state.gateStart + 1)}}; },
         [](const Snapshot& b, const Snapshot& a) { return a.state.gateStart == b.state.gateStart + 1; }},
        {Qt::Key_D, none, true,
         [](const Lines& l, const Snapshot& b) { return P{{Token(l, "range", 1), N(b.state.gateStart - 1)}}; },
         [](const Snapshot& b, const Snapshot& a) { return a.state.gateStart == b.state.gateStart - 1; }},
        {Qt::Key_R, none, true,
         [](const Lines& l, const Snapshot& b) { return P{{Token(l, "range", 4), N(b.state.gateStop + 20)}}; },
         [](const Snapshot& b, const Snapshot& a) { return a.state.gateStop == b.state.gateStop + 20; }},
        {Qt::Key_F, none, true,
         [](const Lines& l, const Snapshot& b) { return P{{Token(l, "range", 4), N(b.state.gateStop - 20)}}; },
         [](const Snapshot& b, const Snapshot& a) { return a.state.gateStop == b.state.gateStop - 20; }},
        // set_tx frequency bandwidth amplitude sweep-time ...
        {Qt::Key_G, none, true,
         [](const Lines& l, const Snapshot& b) { return P{{Token(l, "set_tx", 2), N(b.tx.bandwidth - 10)}}; },
         [](const Snapshot& b, const Snapshot& a) { return a.tx.bandwidth == b.tx.bandwidth - 10; }},
        {Qt::Key_T, none, true,
         [](const Lines& l, const Snapshot& b) { return P{{Token(l, "set_tx", 2), N(b.tx.bandwidth + 10)}}; },
         [](const Snapshot& b, const Snapshot& a) { return a.tx.bandwidth == b.tx.bandwidth + 10; }},
        {Qt::Key_Y, none, true,
         [](const Lines& l, const Snapshot& b) { return P{{Token(l, "set_tx", 4), N(b.tx.sweepTime + 50)}}; },
         [](const Snapshot& b, const Snapshot& a) { return a.tx.sweepTime == b.tx.sweepTime + 50; }},
        {Qt::Key_H, none, true,
         [](const Lines& l, const Snapshot& b) { return P{{Token(l, "set_tx", 4), N(b.tx.sweepTime - 50)}}; },
         [](const Snapshot& b, const Snapshot& a) { return a.tx.sweepTime == b.tx.sweepTime - 50; }},
        {Qt::Key_K, none, true,
         [](const Lines& l, const Snapshot& b) { return P{{Token(l, "set_tx", 3), N(b.tx.pulseAmplitude - 1)}}; },
         [](const Snapshot& b, const Snapshot& a) { return a.tx.pulseAmplitude == b.tx.pulseAmplitude - 1; }},
        {Qt::Key_I, none, true,
         [](const Lines& l, const Snapshot& b) { return P{{Token(l, "set_tx", 3), N(b.tx.pulseAmplitude + 1)}}; },
         [](const Snapshot& b, const Snapshot& a) { return a.tx.pulseAmplitude == b.tx.pulseAmplitude + 1; }},
        {Qt::Key_Z, none, true,
         [](const Lines& l, const Snapshot& b) {
             // The expected value comes from the handler's own stepping function, run on the
             // record read before the press. This row thus checks that the result reaches the
             // head, not the stepping rule.
             KeyShortcutTarget::Pulse pulse;
             pulse.frequency = b.tx.requestedFrequency;
             pulse.frequencies = b.tx.frequencyPresets;
             double next = 0;
             KeyShortcutHandler::NextFrequency(pulse, next);
             // The second pair fails when the step leads nowhere: a list of just 400 at 400 gives
             // 400 again, hence "same" against "moved".
             return P{{Token(l, "set_tx", 1), N(next)}, {N(next) == N(b.tx.requestedFrequency) ? "same" : "moved", "moved"}};
         },
         [](const Snapshot& b, const Snapshot& a) { return a.tx.requestedFrequency != b.tx.requestedFrequency; }},
        {Qt::Key_W, none, true, [](const Lines& l, const Snapshot&) { return P{{l.join("|"), "off"}}; }, nullptr},
        // Display side: no head command, the records follow.
        {Qt::Key_E, shift, true, nullptr,
         [](const Snapshot& b, const Snapshot& a) {
             // The factor is 10^0.05, one decibel: 1.0 becomes 1.1220185. The tolerance leaves
             // room for single-precision storage, while the contrast must come back exactly as it
             // was.
             return std::abs(a.state.brightness - b.state.brightness * 1.1220185) < 1e-4 &&
                    a.state.contrast == b.state.contrast;
         }},
        {Qt::Key_D, shift, true, nullptr,
         [](const Snapshot& b, const Snapshot& a) {
             return std::abs(a.state.brightness - b.state.brightness / 1.1220185) < 1e-4;
         }},
        {Qt::Key_R, shift, true, nullptr,
         [](const Snapshot& b, const Snapshot& a) { return a.options.gamma == b.options.gamma + 0.25; }},
        {Qt::Key_T, shift, true, nullptr,
         [](const Snapshot& b, const Snapshot& a) { return a.tvg.gain == b.tvg.gain + 1; }},
        {Qt::Key_V, none, true, nullptr,
         [](const Snapshot&, const Snapshot& a) { return a.options.colorMap == "rust1"; }},
        {Qt::Key_B, none, true, nullptr,
         [](const Snapshot&, const Snapshot& a) { return a.options.colorMap == "blue_to_yellow"; }},
        {Qt::Key_F5, none, true, nullptr, [](const Snapshot&, const Snapshot& a) { return !a.showSettings; }},
        {Qt::Key_F2, none, true, nullptr, [](const Snapshot&, const Snapshot& a) { return a.showSettings; }},
        // Not in the table: normal key processing, nothing sent.
        {Qt::Key_Q, shift, false, nullptr, nullptr},
        {Qt::Key_E, Qt::ControlModifier, false, nullptr, nullptr},
        {Qt::Key_V, Qt::AltModifier, false, nullptr, nullptr},
    };
    for (const Row& r : rows) {
        const std::string what = QKeySequence(r.key | int(r.modifiers)).toString().toStdString();
        // Must precede the press, because both the expected command and the expected record are
        // worked out from it.
        const Snapshot before = Take();
        const int presses = window.presses;
        // The lambda ignores the sub-facade it is given: the key has to take the real way, through
        // the window and its filter.
        const QStringList lines =
            Through([&](TestBathyVeduru&) { QTest::keyClick(&window, Qt::Key(r.key), r.modifiers); });
        // Works both ways: a handled key must leave the count alone, and an unhandled one must
        // change it.
        EXPECT_EQ(window.presses == presses, r.handled) << what;
        if (r.sent) {
            for (const auto& [sent, expected] : r.sent(lines, before))
                EXPECT_EQ(sent, expected) << what << ": " << lines.join(" | ").toStdString();
        } else {
            EXPECT_TRUE(lines.isEmpty()) << what << ": " << lines.join(" | ").toStdString();
        }
        if (r.follows) {
            // The record changes some time after the press, so a new snapshot is taken at each try
            // and compared with the fixed "before". Waiting here also lets the next row start from
            // the settled value.
            EXPECT_TRUE(WaitUntil([&] { return r.follows(before, Take()); }, 5000)) << what << " was not read back";
        }
    }
}

// X records into the recording area; W is swallowed while recording; C stops, and with nothing
// recording does nothing.
TEST_F(BathyKeysOnKestro, RecordingKeys)
{
    QTemporaryDir area;
    SetRecordingArea(area.path());
    ConnectSingle();
    facade = std::make_shared<OneBathyFacade>(veduru);
    window.installEventFilter(new KeyShortcutHandler(facade, &window));
    // Returns what the head got, and checks for each key that it was consumed, including the W and
    // C presses that have no effect.
    auto press = [&](int key) {
        const int presses = window.presses;
        const QStringList lines = Through([&](TestBathyVeduru&) { QTest::keyClick(&window, Qt::Key(key)); });
        EXPECT_EQ(window.presses, presses) << "key " << key << " reached the window";
        return lines;
    };
    EXPECT_EQ(press(Qt::Key_Q), QStringList{"on"});
    press(Qt::Key_X);
    // W is swallowed only once the record says recording; pressed earlier it could still switch
    // the pinging off. The steps after this depend on it, hence the ASSERT.
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetBathyState().recording; }, 20000));
    EXPECT_TRUE(veduru->GetBathyState().recordingFile.startsWith(area.path())) << veduru->GetBathyState().recordingFile.toStdString();
    EXPECT_EQ(press(Qt::Key_W), QStringList{});  // still pinging
    press(Qt::Key_C);
    // The stop has to show in the record before the next two presses, which test the keys with no
    // recording running.
    ASSERT_TRUE(WaitUntil([&] { return !veduru->GetBathyState().recording; }, 20000));
    EXPECT_EQ(press(Qt::Key_C), QStringList{});
    // The same key that sent nothing during the recording now sends "off", so it was the recording
    // that held it back.
    EXPECT_EQ(press(Qt::Key_W), QStringList{"off"});
}

}  // namespace
