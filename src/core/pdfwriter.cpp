#include "core/pdfwriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "core/atomicfile.h"

namespace velmora {

namespace {

// Hands qpdf the bytes of each page image when the file is written, unchanged.
class JpegFiles : public QPDFObjectHandle::StreamDataProvider
{
public:
    explicit JpegFiles(const std::atomic_bool *stop) : m_stop(stop) {}

    void add(QPDFObjGen stream, const std::string &file) { m_files[stream] = file; }

    void provideStreamData(QPDFObjGen const &stream, Pipeline *pipeline) override
    {
        if (stopRequested(m_stop))
            throw PackingStopped();
        const std::string &file = m_files.at(stream);
        std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(file.c_str(), "rb"),
                                                            &std::fclose);
        if (!in)
            throw Error(ErrorKind::PageImageUnreadableBecause, {file, std::strerror(errno)}, errno);
        unsigned char buffer[64 * 1024];
        for (;;) {
            const std::size_t got = std::fread(buffer, 1, sizeof buffer, in.get());
            if (got > 0)
                pipeline->write(buffer, got);
            if (got < sizeof buffer)
                break;
        }
        if (std::ferror(in.get()))
            throw Error(ErrorKind::PageImageUnreadable, {file});
        pipeline->finish();
    }

private:
    const std::atomic_bool *m_stop;
    std::map<QPDFObjGen, std::string> m_files;
};

QPDFObjectHandle colourSpace(JpegColour colour)
{
    switch (colour) {
    case JpegColour::Grey:
        return QPDFObjectHandle::newName("/DeviceGray");
    case JpegColour::Cmyk:
        return QPDFObjectHandle::newName("/DeviceCMYK");
    case JpegColour::Rgb:
        break;
    }
    return QPDFObjectHandle::newName("/DeviceRGB");
}

} // namespace

void WritePdf(const std::string &path, const Book &book, const std::atomic_bool *stop)
{
    PendingFile pending(path);
    try {
        QPDF pdf;
        pdf.emptyPDF();
        auto images = std::make_shared<JpegFiles>(stop);
        QPDFPageDocumentHelper pages(pdf);

        for (const BookPage &page : book.pages) {
            QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf);
            QPDFObjectHandle dict = image.getDict();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
            dict.replaceKey("/Width", QPDFObjectHandle::newInteger(page.width));
            dict.replaceKey("/Height", QPDFObjectHandle::newInteger(page.height));
            dict.replaceKey("/ColorSpace", colourSpace(page.colour));
            dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
            if (page.colour == JpegColour::Cmyk && page.invertedCmyk)
                dict.replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
            image.replaceStreamData(images, QPDFObjectHandle::newName("/DCTDecode"),
                                    QPDFObjectHandle::newNull());
            images->add(image.getObjGen(), page.file);

            const std::string width = std::to_string(page.width);
            const std::string height = std::to_string(page.height);
            QPDFObjectHandle contents = QPDFObjectHandle::newStream(
                &pdf, "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n");

            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            xobjects.replaceKey("/Im0", image);
            resources.replaceKey("/XObject", xobjects);

            QPDFObjectHandle pageDict = QPDFObjectHandle::newDictionary();
            pageDict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            pageDict.replaceKey("/MediaBox",
                                QPDFObjectHandle::parse("[0 0 " + width + " " + height + "]"));
            pageDict.replaceKey("/Resources", resources);
            pageDict.replaceKey("/Contents", contents);
            pages.addPage(pdf.makeIndirectObject(pageDict), false);
        }

        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(book.title));
        info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString("velmora-downloader"));
        pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));

        QPDFWriter writer(pdf, pending.path().c_str());
        // Leave the images as they are; only the small page contents get compressed.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(true);
        // The file's /ID from its contents rather than from the time and place of
        // writing, and no dates: the same pages give the same bytes.
        writer.setDeterministicID(true);
        writer.write();
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        if (stopRequested(stop))
            throw PackingStopped();
        throw Error(ErrorKind::BookNotWritten, {path, e.what()});
    }
    if (stopRequested(stop))
        throw PackingStopped();
    pending.commit();
}

} // namespace velmora
