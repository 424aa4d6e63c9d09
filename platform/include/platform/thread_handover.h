#pragma once
// Marks an object handed from one thread to another through a channel that
// ThreadSanitizer cannot see (the event queue of a toolkit not built for it),
// so that the checker knows the order in which the two threads touched it.
// Without ThreadSanitizer both do nothing.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace platform {

// On the sending thread, after the object is complete and before it is sent.
inline void markHandedOver(const void* object) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(object));
#else
    (void)object;
#endif
}

// On the receiving thread, before the object is read.
inline void markReceived(const void* object) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(object));
#else
    (void)object;
#endif
}

}  // namespace platform
