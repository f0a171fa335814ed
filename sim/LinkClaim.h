#pragma once
// The simulator's claim on its link name: a hidden file beside the link (".COM1.unitsim" for
// COM1) that a running simulator holds an advisory lock on and that records which link it made.
// The lock goes with the process, however it ends, so a link left behind by a simulator that was
// killed is known as ours by the record alone and may be replaced; a link that a running
// simulator holds, or one that no simulator made (a real adapter's, unplugged for now), never is.
#include <memory>
#include <string>

namespace unitsim {

class LinkClaim {
  public:
    // Locks the claim on linkName; nullptr and error when another simulator holds it.
    static std::unique_ptr<LinkClaim> Take(const std::string& linkName, std::string& error);
    ~LinkClaim();
    LinkClaim(const LinkClaim&) = delete;
    LinkClaim& operator=(const LinkClaim&) = delete;

    // Whether the entry now at the link's name is the link a simulator recorded here; why not
    // otherwise, for the operator.
    bool MayReplace(std::string& why) const;
    // Records the link now at the link's name as ours.
    void Record();
    // Gives the name up (at a normal end, after the link has gone).
    void Release();

  private:
    LinkClaim(std::string linkName, std::string path, int fd);

    std::string linkName_;
    std::string path_;
    int fd_ = -1;
};

} // namespace unitsim
