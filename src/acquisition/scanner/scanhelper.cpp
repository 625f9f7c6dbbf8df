// hardness-scan: the program's scanner helper. It alone loads libsane, answers the program's
// requests from its standard input and streams each frame's bytes to its standard output (the
// messages are in scanprotocol.h). Keeping SANE out of the program keeps a backend's faults out of
// it too: a helper that hangs or dies is ended, and the program goes on.

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "saneapi.h"
#include "scanprotocol.h"

namespace {

using scanpipe::Message;

// Bytes asked of sane_read at a time.
constexpr SANE_Int kReadChunk = 256 * 1024;
// A chunk goes out as the body of one Data message, so it has to fit the protocol's limit for one.
static_assert(uint32_t(kReadChunk) <= scanpipe::kMaxData);

// Loops because a pipe may hand over fewer bytes than asked. End of input counts as failure even
// when part of the data has arrived; a size of 0, as for a request without a body, succeeds
// without reading.
bool ReadAll(int fd, void* data, size_t size) {
    auto* bytes = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

// A full pipe blocks here, so a program that reads slowly also holds back the next read from the
// scanner.
bool WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        size -= size_t(put);
    }
    return true;
}

struct Request {
    Message type{};
    std::vector<uint8_t> body;
};

// Works on one thread and one request at a time, so replies leave in the order of their requests.
// A SANE handle is a pointer of this process, so the program gets a number for each open device
// and handles_ turns it back.
class Server {
  public:
    explicit Server(SaneApi& api) : api_(api) {}

    // Answers requests until standard input closes or breaks; the exit code.
    int Run();

  private:
    bool ReadRequest(Request& request);
    bool Send(Message type, const scanpipe::Writer& body = {});
    // False ends Run: the pipe failed or the request could not be understood. A failure of SANE
    // itself travels in the reply and leaves the helper running.
    bool Handle(const Request& request);
    bool Stream(SANE_Handle handle);
    // Null for a number that is not open; callers check for it before they touch the backend.
    SANE_Handle Find(uint32_t id) const;
    void CloseAll();

    SaneApi& api_;
    bool initialised_ = false;
    std::map<uint32_t, SANE_Handle> handles_;
    // Starts at 1, so the 0 sent with a failed Open names no device.
    uint32_t nextHandle_ = 1;
    std::vector<SANE_Byte> chunk_ = std::vector<SANE_Byte>(size_t(kReadChunk));
};

bool Server::ReadRequest(Request& request) {
    scanpipe::Header header;
    if (!ReadAll(STDIN_FILENO, &header, sizeof header)) return false;
    // Checked before the resize, so that a garbled length cannot ask for a huge buffer.
    if (header.length > scanpipe::kMaxBody) {
        std::fprintf(stderr, "hardness-scan: a request of %u bytes\n", header.length);
        return false;
    }
    request.type = Message(header.type);
    request.body.resize(header.length);
    return ReadAll(STDIN_FILENO, request.body.data(), header.length);
}

bool Server::Send(Message type, const scanpipe::Writer& body) {
    const std::vector<uint8_t> message = body.Message(type);
    return WriteAll(STDOUT_FILENO, message.data(), message.size());
}

SANE_Handle Server::Find(uint32_t id) const {
    const auto found = handles_.find(id);
    return found == handles_.end() ? nullptr : found->second;
}

void Server::CloseAll() {
    for (const auto& [id, handle] : handles_) api_.Close(handle);
    handles_.clear();
}

int Server::Run() {
    Request request;
    bool ok = true;
    while (ok && ReadRequest(request)) ok = Handle(request);
    // The program has let go of us, gone, or sent what we cannot read.
    CloseAll();
    // Comes after CloseAll, since sane_exit ends the session the handles belong to, and is skipped
    // when Init did not succeed.
    if (initialised_) api_.Exit();
    // A ReadRequest that fails leaves ok true, so the plain end of input gives 0; a request that
    // Handle gave up on gives 1.
    return ok ? 0 : 1;
}

bool Server::Handle(const Request& request) {
    scanpipe::Reader in(request.body.data(), request.body.size());
    scanpipe::Writer out;
    switch (request.type) {
        case Message::Init: {
            const SANE_Status status = api_.Init();
            initialised_ = status == SANE_STATUS_GOOD;
            return Send(Message::Status, out.I32(status));
        }
        case Message::GetDevices: {
            const SANE_Device** list = nullptr;
            const SANE_Status status = api_.GetDevices(&list);
            uint32_t count = 0;
            // The list ends with a null pointer. The status is tested first, so a failed call
            // sends a count of 0 and no names.
            while (status == SANE_STATUS_GOOD && list && list[count] &&
                   count < scanpipe::kMaxListItems)
                ++count;
            out.I32(status).U32(count);
            for (uint32_t i = 0; i < count; ++i)
                out.String(list[i]->name)
                    .String(list[i]->vendor)
                    .String(list[i]->model)
                    .String(list[i]->type);
            return Send(Message::Devices, out);
        }
        case Message::Open: {
            std::string name;
            if (!in.String(name)) return false;
            SANE_Handle handle = nullptr;
            const SANE_Status status = api_.Open(name.c_str(), &handle);
            uint32_t id = 0;
            if (status == SANE_STATUS_GOOD) {
                id = nextHandle_++;
                handles_[id] = handle;
            }
            return Send(Message::Opened, out.I32(status).U32(id));
        }
        case Message::Close: {
            uint32_t id = 0;
            if (!in.U32(id)) return false;
            if (SANE_Handle handle = Find(id)) {
                api_.Close(handle);
                handles_.erase(id);
            }
            // An unknown number gets the same reply, so the program's wait for one ends either
            // way.
            return Send(Message::Status, out.I32(SANE_STATUS_GOOD));
        }
        case Message::OptionDescriptor: {
            uint32_t id = 0;
            int32_t option = 0;
            if (!in.U32(id) || !in.I32(option)) return false;
            SANE_Handle handle = Find(id);
            const SANE_Option_Descriptor* d =
                handle ? api_.OptionDescriptor(handle, option) : nullptr;
            // The flag tells the reader whether a descriptor follows; 0 stands for an option past
            // the last as well as for a device that is not open.
            out.U32(d ? 1 : 0);
            if (d) scanpipe::WriteDescriptor(out, *d);
            return Send(Message::Descriptor, out);
        }
        case Message::ControlOption: {
            uint32_t id = 0, size = 0;
            int32_t option = 0, action = 0;
            if (!in.U32(id) || !in.I32(option) || !in.I32(action) || !in.U32(size) ||
                size > scanpipe::kMaxValue)
                return false;
            // A byte more than asked for, so that a string a backend fills to the brim ends.
            std::vector<uint8_t> value(size_t(size) + 1, 0);
            if (!in.Bytes(value.data(), size)) return false;
            SANE_Handle handle = Find(id);
            SANE_Int info = 0;
            // A size of 0 passes a null value, for actions that carry none.
            const SANE_Status status =
                handle ? api_.ControlOption(handle, option, SANE_Action(action),
                                            size ? value.data() : nullptr, &info)
                       : SANE_STATUS_INVAL;
            // The value goes back after a set too, because a backend may round what it was given.
            // The extra byte stays behind: for a size of 32 the buffer holds 33 and 32 are sent.
            out.I32(status).I32(info).U32(size).Bytes(value.data(), size);
            return Send(Message::Controlled, out);
        }
        case Message::Start: {
            uint32_t id = 0;
            if (!in.U32(id)) return false;
            SANE_Handle handle = Find(id);
            SANE_Status status = handle ? api_.Start(handle) : SANE_STATUS_INVAL;
            SANE_Parameters parameters{};
            // Failed parameters turn the whole Start into a failure, and then no frame is
            // streamed.
            if (status == SANE_STATUS_GOOD) status = api_.GetParameters(handle, &parameters);
            out.I32(status);
            if (status == SANE_STATUS_GOOD) scanpipe::WriteParameters(out, parameters);
            if (!Send(Message::Started, out)) return false;
            // Started has to leave before the first Data message. A refused start returns true and
            // the next request is awaited; otherwise Stream keeps control until the frame has
            // ended.
            return status != SANE_STATUS_GOOD || Stream(handle);
        }
        case Message::Cancel: {
            uint32_t id = 0;
            if (!in.U32(id)) return false;
            // Reached when no frame streams, for instance when a Cancel crosses the FrameEnd on
            // its way. It gets no reply, which would be taken for the answer to the next request.
            if (SANE_Handle handle = Find(id)) api_.Cancel(handle);
            return true;
        }
        default:
            std::fprintf(stderr, "hardness-scan: unknown request %u\n", unsigned(request.type));
            return false;
    }
}

// Sends the frame's bytes as they are read, then its end. A Cancel is looked for between reads.
bool Server::Stream(SANE_Handle handle) {
    for (;;) {
        pollfd waiting{STDIN_FILENO, POLLIN, 0};
        // The zero timeout makes this a glance that does not hold up the frame. A closed input
        // also wakes it; ReadRequest then fails and the stream ends.
        if (::poll(&waiting, 1, 0) > 0) {
            Request request;
            if (!ReadRequest(request)) return false;
            if (request.type != Message::Cancel) {
                std::fprintf(stderr, "hardness-scan: request %u while a frame streams\n",
                             unsigned(request.type));
                return false;
            }
            api_.Cancel(handle);
            scanpipe::Writer end;
            // The frame ends here without another read, so no Data follows a Cancel that was seen.
            return Send(Message::FrameEnd, end.I32(SANE_STATUS_CANCELLED));
        }
        SANE_Int length = 0;
        const SANE_Status status = api_.Read(handle, chunk_.data(), kReadChunk, &length);
        // The normal end of a frame, SANE_STATUS_EOF, leaves here just as an error does; the
        // status in FrameEnd tells them apart.
        if (status != SANE_STATUS_GOOD) {
            scanpipe::Writer end;
            return Send(Message::FrameEnd, end.I32(status));
        }
        // A good read without bytes sends no empty message; the loop looks for a Cancel and reads
        // again.
        if (length <= 0) continue;
        if (length > kReadChunk) length = kReadChunk;
        // The header is written apart from the bytes, which go straight out of chunk_ without a
        // copy into a Writer. A read of 32768 bytes sends a header with length 32768, then those
        // bytes.
        const scanpipe::Header header{uint32_t(Message::Data), uint32_t(length)};
        if (!WriteAll(STDOUT_FILENO, &header, sizeof header) ||
            !WriteAll(STDOUT_FILENO, chunk_.data(), size_t(length)))
            return false;
    }
}

}  // namespace

int main() {
    // Frames stream through a larger pipe: fewer wake-ups on both sides.
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1024 * 1024);
    LibSaneApi api;
    // Holds a reference to api, which therefore has to be declared first and outlive it.
    Server server(api);
    return server.Run();
}
