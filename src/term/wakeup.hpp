#pragma once
// A file descriptor that becomes readable when another thread calls Notify: lets the event
// loop sleep in poll() and still hear about finished tasks at once.
namespace term {

class Wakeup {
 public:
  Wakeup();
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  void Notify();  // any thread
  void Drain();   // the event thread, once woken
  int Fd() const { return fd_; }
  // False when the system had no descriptor to spare.
  bool Valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace term
