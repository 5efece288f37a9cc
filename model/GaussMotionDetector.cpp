/*
 * Turns 8-bit frames into cleaned foreground masks and keeps a background picture beside them.
 * SetParameters writes m_model and raises needsInit; the next Detect lets InitializeModel copy
 * that record to m_working and build a State from it, so new settings leave a running mixture
 * untouched until then. Detect writes the raw mask to dst, refreshes m_reference from it, opens it
 * into m_intermediate and closes that back into dst. Once a State cannot be built, _abortDetect
 * stays set and nothing here clears it.
 */
#include "model/GaussMotionDetector.h"

#include "model/GaussMixtureModel.h"
#include "model/IppWorkspace.h"

#include <log4cpp/Category.hh>

#include <cmath>
#include <cstring>
#include <exception>

namespace {
log4cpp::Category& s_gaussMotionDetectorLog = log4cpp::Category::getInstance("GaussMotionDetector");

void Warn(const char* text)
{
    if (s_gaussMotionDetectorLog.isWarnEnabled())
        s_gaussMotionDetectorLog.warn(text);
}
}  // namespace

struct GaussMotionDetector::State {
    State(int width, int height, const GaussianModelRecord& r)
        : mixture(width, height, r.models, r.prior), rate(r.rate)
    {
    }
    GaussMixtureModel mixture;
    float rate;
};

// Zero models and a zero prior fail the test in InitializeModel, so SetParameters has to come
// before the first Detect; otherwise the detector aborts for good.
GaussMotionDetector::GaussMotionDetector() : GaussMotionDetector(0, 0, 0.0, 0.0) {}

GaussMotionDetector::GaussMotionDetector(int window, int models, double prior, double rate)
    : m_model(std::make_unique<GaussianModelRecord>()),
      m_working(std::make_unique<GaussianModelRecord>()),
      m_open(std::make_unique<IppWorkspace>()),
      m_close(std::make_unique<IppWorkspace>())
{
    SetParameters(window, models, prior, rate);
    *m_working = *m_model;
    m_open->SetMorphologyMask(2, 4);
    m_close->SetMorphologyMask(2, 4);
}

GaussMotionDetector::~GaussMotionDetector()
{
    // m_state is already empty when the flag is set, so the two branches differ in the log line
    // alone.
    if (_abortDetect)
        Warn("~GaussMotionDetector(): ippi state is not released since it was not properly allocated in the "
             "first place.");
    else
        m_state.reset();
}

void GaussMotionDetector::SetParameters(int window, int models, double prior, double rate)
{
    m_model->models = models;
    m_model->prior = float(prior);
    m_model->rate = float(rate);
    m_model->window = window;
    needsInit = true;
}

void GaussMotionDetector::Reset()
{
    needsInit = true;
}

bool GaussMotionDetector::SizeChanged(int width, int height) const
{
    return width != m_width || height != m_height;
}

void GaussMotionDetector::InitializeModel(const uint8_t* src)
{
    (void)src;  // the model learns from the first frame when Detect hands it over
    *m_working = *m_model;
    if (_abortDetect) {
        Warn("InitializeModel: ippi state is not released since it was not properly allocated in the first place. "
             "Returning method!");
        return;
    }
    m_state.reset();
    const GaussianModelRecord& r = *m_working;
    // The platform refuses a model record or size it cannot serve.
    const bool valid = m_width > 0 && m_height > 0 && r.models >= 1 && r.window >= 1 && r.prior > 0.0f &&
                       r.prior <= 1.0f && r.rate >= 0.0f && r.rate <= 1.0f && std::isfinite(r.prior) &&
                       std::isfinite(r.rate);
    if (valid) {
        // A throw from the mixture's constructor ends as an empty m_state, which the test below
        // turns into the aborted state.
        try {
            m_state = std::make_unique<State>(m_width, m_height, r);
        } catch (const std::exception&) {
            m_state.reset();
        }
    }
    if (!m_state) {
        _abortDetect = true;
        Warn("InitializeModel:  _abortDetect set to true because ippi state could not be allocated memory "
             "(probably because there are too many pitch intervals).");
    }
    // MorphOpen and MorphClose return without writing until this has run.
    m_open->InitMorphology(m_width, m_height);
    m_close->InitMorphology(m_width, m_height);
    const size_t n = (m_width > 0 && m_height > 0) ? size_t(m_width) * size_t(m_height) : 0;
    m_intermediate.assign(n, 0);
    m_reference.assign(n, 0);
    needsInit = false;
}

void GaussMotionDetector::Detect(const uint8_t* src, uint8_t* dst, int width, int height)
{
    if (SizeChanged(width, height))
        needsInit = true;
    if (needsInit) {
        m_width = width;
        m_height = height;
        InitializeModel(src);
    }
    const size_t n = (width > 0 && height > 0) ? size_t(width) * size_t(height) : 0;
    if (_abortDetect) {
        if (n)
            std::memset(dst, 0, n);
        Warn("Detect: Aborting! to prevent crash.");
        return;
    }
    // dst holds the raw mask from here until MorphClose overwrites it, so the reference has to be
    // refreshed in between.
    m_state->mixture.Apply(src, dst, m_state->rate);
    // The model's background: frame samples where no foreground was seen (a select in blocks
    // of 16, which the compiler vectorises).
    uint8_t* reference = m_reference.data();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        uint8_t block[16];
        for (int j = 0; j < 16; ++j) {
            // A foreground sample of 255 gives 1, negated to 0xFF, which keeps the old reference;
            // 0 gives 0 and lets src through.
            const uint8_t keep = uint8_t(-uint8_t(dst[i + size_t(j)] != 0));
            block[j] = uint8_t((reference[i + size_t(j)] & keep) | (src[i + size_t(j)] & ~keep));
        }
        for (int j = 0; j < 16; ++j)
            reference[i + size_t(j)] = block[j];
    }
    // Takes the up to 15 samples left over: with n = 100 the blocks end at 96.
    for (; i < n; ++i)
        reference[i] = dst[i] ? reference[i] : src[i];
    m_open->MorphOpen(dst, width, height, m_intermediate.data());
    m_close->MorphClose(m_intermediate.data(), width, height, dst);
}
