#pragma once
// Builders of the graphs that process recorded data: the playback graph of a recorded machine
// (the playback source, the trunk, the processing and motion chains), the bare processing chain
// the image exporter feeds packet by packet, and the 7k file export graph.

#include "machines/Builder.h"

class AdaptWCNode;
class NoiseThresholdNode;
class RecordedImageProducer;
class S7KGain;
class S7kConvertTo32f;
class S7kFromZqmExportNode;
class S7kINSNode;

class PlaybackBuilder : public Builder {
public:
    PlaybackBuilder();
    ~PlaybackBuilder() override;

    void CreateNodes() override;
    void ConnectNodes() override;
    IProcessPacketNode* GetSourceNode() override;

    RecordedImageProducer* GetRecordedImageProducer() const { return m_source.get(); }
    // Through which the recorded machine and the image exporter set the noise threshold.
    NoiseThresholdNode* GetNoiseThresholdNode() const { return m_noiseThreshold.get(); }

protected:
    std::unique_ptr<RecordedImageProducer> m_source;
    std::unique_ptr<NoiseThresholdNode> m_noiseThreshold;
};

class ExportBuilder : public PlaybackBuilder {
public:
    ExportBuilder();

    void CreateNodes() override;
    void ConnectNodes() override;
    // The noise threshold node: the graph's input.
    IProcessPacketNode* GetSourceNode() override;
};

class S7kExportBuilder : public Builder {
public:
    S7kExportBuilder();
    ~S7kExportBuilder() override;

    void CreateNodes() override;
    void ConnectNodes() override;
    // The trunk's first node (not registered).
    IProcessPacketNode* GetSourceNode() override;
    using Builder::SetTVG;
    // The 7k chain's TVG and gain; the display chains are not part of this graph.
    void SetTVG(bool dataTVG, float spreading, float absorption, float gain);

    S7kFromZqmExportNode* GetS7kExportNode() const { return m_exportNode.get(); }
    AdaptWCNode* GetAdaptWCNode() const { return m_adaptWC.get(); }

private:
    std::unique_ptr<S7kConvertTo32f> m_convertTo32f7k;
    std::unique_ptr<S7KGain> m_gain7k;
    std::unique_ptr<S7kFromZqmExportNode> m_exportNode;
    std::unique_ptr<AdaptWCNode> m_adaptWC;
    std::unique_ptr<S7kINSNode> m_insNode;
};
