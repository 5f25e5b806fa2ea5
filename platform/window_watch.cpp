/*
 * Measures how soon another process's first top-level window is mapped and then shows painted
 * content, over a display connection of its own. open() selects structure events on the root
 * window, so the map, unmap and destroy events of top-level windows arrive on that connection; it
 * must run before waitForPainted, which otherwise returns an empty result. waitForPainted drains
 * those events into a candidate list. It then grabs each viewable candidate through a reused
 * shared-memory buffer when XShm is offered, or through XGetImage otherwise, until one grab holds
 * two colours. The error handler only raises SharedImage::failed, so requests about vanished
 * windows fail without ending the process.
 */
#include "platform/window_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Windows come and go under the watcher's feet (a program may destroy its
// first window again); a failed request about one is no reason to end.
int ignoreErrors(Display*, XErrorEvent*);

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// A grab buffer shared with the server, so that a grab of a whole window is
// one copy inside the server instead of a transfer over the connection.
class SharedImage {
public:
    // Each failure step leaves attached_ false, so fits() refuses the buffer and the caller falls
    // back to XGetImage; the segment is sized from the image's own bytes_per_line times height.
    SharedImage(Display* display, Visual* visual, int depth, int width, int height)
        : display_(display), width_(width), height_(height), depth_(depth) {
        image_ = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &info_,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!image_) return;
        info_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height,
                             IPC_CREAT | 0600);
        if (info_.shmid < 0) return;
        info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
        // Marked for removal now: the segment goes with the last detach,
        // however this program ends.
        shmctl(info_.shmid, IPC_RMID, nullptr);
        // shmat signals failure with (void*)-1; clearing the address keeps the destructor from
        // calling shmdt on it.
        if (info_.shmaddr == reinterpret_cast<char*>(-1)) {
            info_.shmaddr = image_->data = nullptr;
            return;
        }
        info_.readOnly = False;
        // The flag is cleared and XSync waits for the server, so an attach refused by the server
        // (for example one on another machine) sets failed before attached_ is decided.
        failed = false;
        const bool asked = XShmAttach(display, &info_);
        XSync(display, False);
        attached_ = asked && !failed;
    }
    // The server detaches and syncs before the local shmdt; data is nulled so XDestroyImage does
    // not free memory that shmat mapped.
    ~SharedImage() {
        if (attached_) {
            XShmDetach(display_, &info_);
            XSync(display_, False);
        }
        if (info_.shmaddr) shmdt(info_.shmaddr);
        if (image_) {
            image_->data = nullptr;
            XDestroyImage(image_);
        }
    }
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    // The image's layout is fixed at creation, so the buffer is reused only for exactly the same
    // width, height and depth.
    bool fits(int width, int height, int depth) const {
        return attached_ && width == width_ && height == height_ && depth == depth_;
    }
    // XShmGetImage waits for its reply, so an error from a window that has just gone has already
    // set failed when it is read.
    XImage* grab(Window window) {
        failed = false;
        if (!XShmGetImage(display_, window, image_, 0, 0, AllPlanes)) return nullptr;
        return failed ? nullptr : image_;
    }

    // Set by the error handler.
    static inline bool failed = false;

private:
    Display* display_;
    XImage* image_ = nullptr;
    XShmSegmentInfo info_{};
    int width_, height_, depth_;
    bool attached_ = false;
};

// The process id the window declares, or 0 when it declares none.
pid_t windowPid(Display* display, Window window) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<long*>(data));
        XFree(data);
    }
    return pid;
}

// More than one colour anywhere in the image.
bool holdsTwoColours(XImage* image, unsigned depth) {
    // An empty image counts as one colour, which means not painted.
    if (image->width <= 0 || image->height <= 0) return false;
    if (image->bits_per_pixel == 32) {
        // Bits above the depth are padding. For depth 24 the mask is (1<<24)-1 = 0x00FFFFFF, so
        // 0xFF000000 and 0x00000000 compare equal. The >= 32 case avoids a shift by 32.
        const std::uint32_t mask = depth >= 32 ? 0xFFFFFFFFu : (1u << depth) - 1u;
        std::uint32_t first = 0;
        std::memcpy(&first, image->data, 4);
        first &= mask;
        for (int y = 0; y < image->height; ++y) {
            const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
            for (int x = 0; x < image->width; ++x) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, row + x * 4, 4);
                if ((pixel & mask) != first) return true;
            }
        }
        return false;
    }
    // Other pixel layouts take the slower generic XGetPixel path.
    const unsigned long first = XGetPixel(image, 0, 0);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if (XGetPixel(image, x, y) != first) return true;
    return false;
}

int ignoreErrors(Display*, XErrorEvent*) {
    // Returning 0 lets Xlib go on; one flag serves both the attach and the grabs.
    SharedImage::failed = true;
    return 0;
}

}  // namespace

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, tv_sec 12 and tv_nsec 500000000 give 12.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct WindowWatch::State {
    // Declared after the connection, so the shared buffer is freed first.
    std::unique_ptr<Display, DisplayCloser> display;
    std::unique_ptr<SharedImage> shared;
    bool useShm = false;
};

WindowWatch::WindowWatch() : state(std::make_unique<State>()) {}
WindowWatch::~WindowWatch() = default;

bool WindowWatch::open(const char* displayName) {
    // Replaces any earlier connection. The error handler is set for the whole process.
    state->display.reset(XOpenDisplay(displayName));
    if (!state->display) return false;
    XSetErrorHandler(ignoreErrors);
    Display* display = state->display.get();
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    state->useShm = XShmQueryExtension(display);
    // The server applies the event selection before open returns, so a program started afterwards
    // cannot map a window unseen.
    XSync(display, False);
    return true;
}

WindowWatch::FirstWindow WindowWatch::waitForPainted(pid_t pid, double start, double timeoutSeconds,
                                                     int pollMs, bool (*alive)(pid_t)) {
    FirstWindow result;
    Display* display = state->display.get();
    if (!display) return result;
    const Window root = DefaultRootWindow(display);
    std::vector<Window> candidates;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // Only children of the root (top-level windows) count; override-redirect windows such
            // as menus or tooltips are skipped.
            if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
                const pid_t owner = windowPid(display, event.xmap.window);
                // Windows without a declared process id are accepted; windows declaring another
                // process are ignored.
                if (owner != 0 && owner != pid) continue;
                // Only the first matching map sets mappedSeconds; later windows only join the
                // candidates.
                if (!result.mapped) {
                    result.mapped = true;
                    result.mappedSeconds = monotonicSeconds() - start;
                }
                candidates.push_back(event.xmap.window);
            } else if (event.type == UnmapNotify || event.type == DestroyNotify) {
                const Window gone =
                    event.type == UnmapNotify ? event.xunmap.window : event.xdestroywindow.window;
                // An unmapped or destroyed window stops being grabbed; a later map adds it again.
                std::erase(candidates, gone);
            }
        }
        for (Window window : candidates) {
            XWindowAttributes attributes{};
            const double grabStart = monotonicSeconds();
            // A window gone meanwhile fails here quietly through the error handler and is skipped.
            if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
                continue;
            std::unique_ptr<XImage, ImageDeleter> copied;
            XImage* image = nullptr;
            // The server copies the window as it takes the request, so the
            // moment the request leaves is when the content was seen; the
            // buffer set-up before it does not count.
            double requested = 0;
            if (state->useShm) {
                // The buffer is rebuilt whenever size or depth differ from the last grab. A
                // rebuild that fails to attach leaves fits() false, and the grab goes through
                // XGetImage.
                if (!state->shared ||
                    !state->shared->fits(attributes.width, attributes.height, attributes.depth))
                    state->shared = std::make_unique<SharedImage>(
                        display, attributes.visual, attributes.depth, attributes.width, attributes.height);
                if (state->shared->fits(attributes.width, attributes.height, attributes.depth)) {
                    requested = monotonicSeconds();
                    image = state->shared->grab(window);
                }
            }
            // Also reached when a shared-memory grab failed.
            if (!image) {
                requested = monotonicSeconds();
                copied.reset(XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                       static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
                image = copied.get();
            }
            if (!image) continue;
            ++result.grabs;
            // This includes buffer set-up and the pixel transfer, but not the colour test.
            result.grabSeconds += monotonicSeconds() - grabStart;
            if (holdsTwoColours(image, static_cast<unsigned>(attributes.depth))) {
                result.painted = true;
                result.paintedSeconds = requested - start;
                result.width = attributes.width;
                result.height = attributes.height;
                return result;
            }
        }
        // The timeout and the liveness check run only between passes, so a pass can end past the
        // timeout. A null alive leaves only the timeout.
        if (monotonicSeconds() - start > timeoutSeconds || (alive && !alive(pid))) return result;
        // Returns early when events arrive. With no candidates it waits at most 1 ms; otherwise
        // grabs repeat about every pollMs.
        poll(&connection, 1, candidates.empty() ? 1 : pollMs);
    }
}
