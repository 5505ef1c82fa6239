#pragma once
// g++ ships C++20 coroutines in <coroutine>; the web toolchain's libc++ only
// has them under <experimental/coroutine>. One name for both.
#if __has_include(<coroutine>)
#include <coroutine>
namespace fk::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace fk::co
#else
#include <experimental/coroutine>
namespace fk::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace fk::co
#endif
