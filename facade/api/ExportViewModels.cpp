/*
 * Keeps both export factories in one process-wide registry, filled by the setter and read through
 * the getters.
 */
#include "facade/api/ExportViewModels.h"

namespace zelk_gui_facade {

namespace {

struct Factories {
    ImageExportViewModelFactory image;
    VideoExportViewModelFactory video;
};

Factories& Registry()
{
    static Factories factories;
    return factories;
}

}  // namespace

void SetExportViewModelFactories(ImageExportViewModelFactory image, VideoExportViewModelFactory video)
{
    // Registered under its qualified name so that queued connections can carry the list.
    qRegisterMetaType<VideoCodecList>("zelk_gui_facade::VideoCodecList");
    Registry().image = std::move(image);
    Registry().video = std::move(video);
}

// Refers to the registry's own slot, so a later install replaces what a held reference calls.
const ImageExportViewModelFactory& GetImageExportViewModelFactory() { return Registry().image; }

const VideoExportViewModelFactory& GetVideoExportViewModelFactory() { return Registry().video; }

}  // namespace zelk_gui_facade

#include "moc_ExportViewModels.cpp"
