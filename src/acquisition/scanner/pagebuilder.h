#pragma once

#include <sane/sane.h>

#include <QImage>
#include <cstdint>
#include <memory>

// Collects the frames of one page as a SANE backend sends them and turns them into a 24-bit
// image (24-bit colour held as QImage::Format_RGB32 words, as every image of the program): gray,
// RGB and the red/green/blue frames of a three-pass scanner, at depth 1 (gray line art: a set bit
// is black; colour: a set bit is full intensity), 8 or 16 (samples in the host's byte order). A
// page whose height the backend does not know in advance (lines = -1, hand scanners) takes the
// height of the data received.
class PageBuilder {
  public:
    // Starts the next frame. False (and nothing kept) for parameters that cannot make an image:
    // an unknown format or depth, a line too short for its pixels, or a frame of a three-pass
    // page whose width differs from the first frame's.
    // The largest frame taken: its bytes as read and its picture each stay within this.
    static constexpr size_t kDefaultFrameLimit = size_t(2) << 30;
    void SetFrameLimit(size_t bytes) { frameLimit_ = bytes; }
    // Whether a frame of these parameters, or the bytes read so far, exceed the limit.
    bool TooLarge(const SANE_Parameters& parameters) const;
    bool Overfull() const { return received_ > frameLimit_; }

    bool BeginFrame(const SANE_Parameters& parameters);
    // Bytes of the current frame, in any chunk sizes.
    void Append(const SANE_Byte* data, size_t size);
    // Room for up to `size` more bytes of the current frame, to be read into directly and then
    // counted with Commit.
    SANE_Byte* Room(size_t size);
    void Commit(size_t size);
    // Converts the frame received into the image. Lines the backend did not send stay white.
    void EndFrame();

    // Bytes received for the current frame.
    size_t FrameBytes() const { return received_; }
    // The page so far (a null image before the first frame begins).
    const QImage& Image() const { return image_; }
    // Hands the page over and gets ready for the next one. The receive buffer is kept, and so is
    // the memory of the last pages handed over: a new page of the same size is written into one
    // of them whose receivers have all let go.
    QImage TakeImage();
    // Lets go of the pages handed over (their receivers keep theirs).
    void ForgetPages();
    // The format and depth of the first frame: what the page was before conversion.
    SANE_Frame SourceFormat() const { return sourceFormat_; }
    int SourceDepth() const { return sourceDepth_; }

  private:
    SANE_Parameters frame_{};
    // Picks the memory of the page: one handed over before whose receivers let go, or new.
    void PrepareImage(const QSize& size);
    // Converts whole lines of `line` into image rows from rowsDone_ on.
    void ConvertRows(const SANE_Byte* line, size_t lines);

    // The frame's bytes; not cleared between pages, so a run of equal pages allocates once. A
    // one-pass frame of known height is converted line by line as its bytes come, so that only
    // an unfinished line waits here; any other frame is kept whole until it ends.
    std::unique_ptr<SANE_Byte[]> data_;
    size_t size_ = 0;      // bytes in data_
    size_t received_ = 0;  // bytes of the frame received
    bool streaming_ = false;
    int rowsDone_ = 0;  // rows of a streamed frame converted
    size_t capacity_ = 0;
    QImage image_;
    // The pages handed over last: a writer, the list and the picture shown may each still hold one.
    static constexpr int kKeptPages = 3;
    QImage taken_[kKeptPages];
    int nextTaken_ = 0;
    SANE_Frame sourceFormat_ = SANE_FRAME_GRAY;
    int sourceDepth_ = 8;
    int frames_ = 0;
    size_t frameLimit_ = kDefaultFrameLimit;
};
