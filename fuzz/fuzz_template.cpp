// A ".fr3" template as the chooser reads it: loaded, prepared over trainees and an account row,
// its first page drawn as the preview draws it, and its first page as the designer shows it.
// A template that loads saves and loads back unchanged.

#include "FuzzSupport.h"
#include "OrvaError.h"
#include "PageRenderer.h"
#include "ReportData.h"
#include "ReportEngine.h"
#include "TemplateFile.h"

namespace {

// A low resolution: the page is drawn in full, text laid out and pictures scaled, at little cost.
constexpr double dpi = 12.0;

const FuzzSupport::ReportData *data = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startGuiApplication();
    data = new FuzzSupport::ReportData;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    ReportTemplate report;
    try {
        report = TemplateFile::fromXml(FuzzSupport::bytes(bytes, size), QStringLiteral("fuzz.fr3"));
    } catch (const OrvaError &) {
        return 0;
    }

    const ReportTemplate again = TemplateFile::fromXml(TemplateFile::toXml(report));
    ORVA_FUZZ_CHECK(again == report);

    PageRenderer renderer;
    if (!report.pages.empty())
        renderer.renderImage(ReportEngine::designPage(report.pages.front()), dpi);
    try {
        const PreparedReport prepared = ReportEngine::prepare(report, data->datasets());
        ORVA_FUZZ_CHECK(!prepared.pages.empty());
        renderer.renderImage(prepared.pages.front(), dpi);
    } catch (const OrvaError &) { }
    return 0;
}
