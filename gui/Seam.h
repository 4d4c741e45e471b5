#pragma once
// A test seam: while an object of a class derived from Seam<T> exists, the code it
// stands in for asks that object instead of showing a window or ending the loop.
// Seams nest; the newest one answers.
namespace gui {

template <class T>
class Seam {
public:
    Seam() : previous_(active_) { active_ = static_cast<T *>(this); }
    ~Seam() { active_ = previous_; }
    Seam(const Seam &) = delete;
    Seam &operator=(const Seam &) = delete;

    // The seam in force, or null when the real thing runs.
    static T *Active() { return active_; }

private:
    static inline T *active_ = nullptr;
    T *previous_;
};

}  // namespace gui
