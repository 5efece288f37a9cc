#pragma once
// Per-pixel Gaussian-mixture background model over 8-bit frames; each frame yields a
// foreground mask cleaned by a morphological opening and closing (2 × 4 mask).
// Never throws from Detect: a model that cannot be made turns the detector into a final
// aborted state in which every mask is all zeros (with warnings).

#include <cstdint>
#include <memory>
#include <vector>

class IppWorkspace;

// Model record: the first four fields are set; the rest stay 0.
struct GaussianModelRecord {
    int32_t models = 0;     // Gaussians per pixel
    float prior = 0.0f;     // prior probability of background
    float rate = 0.0f;      // rate of background model change
    int32_t window = 0;     // frames used to estimate the model
    int32_t reserved[4] = {0, 0, 0, 0};
};

class GaussMotionDetector {
public:
    GaussMotionDetector();
    GaussMotionDetector(int window, int models, double prior, double rate);
    ~GaussMotionDetector();
    GaussMotionDetector(const GaussMotionDetector&) = delete;
    GaussMotionDetector& operator=(const GaussMotionDetector&) = delete;

    void SetParameters(int window, int models, double prior, double rate);
    void Reset();
    bool SizeChanged(int width, int height) const;
    void Detect(const uint8_t* src, uint8_t* dst, int width, int height);
    void InitializeModel(const uint8_t* src);

    bool NeedsInit() const { return needsInit; }
    bool Aborted() const { return _abortDetect; }
    const GaussianModelRecord& Model() const { return *m_model; }
    // The background the model keeps (width × height bytes).
    const std::vector<uint8_t>& ReferenceImage() const { return m_reference; }

private:
    struct State;

    std::unique_ptr<GaussianModelRecord> m_model;
    std::unique_ptr<GaussianModelRecord> m_working;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::unique_ptr<State> m_state;
    std::vector<uint8_t> m_reference;
    std::vector<uint8_t> m_intermediate;
    std::unique_ptr<IppWorkspace> m_open;
    std::unique_ptr<IppWorkspace> m_close;
    bool needsInit = true;
    bool _abortDetect = false;
};
