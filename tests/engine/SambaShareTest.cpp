// A real Samba file server in front of a temporary folder: smbd (started here, on a free port of
// the loopback interface, `vfs objects = streams_xattr`, `store dos attributes = yes`) and
// smbclient, which writes files, streams and attributes as a Windows client does. The scan must
// see what that client would: the streams with their sizes, no bookkeeping, the DOS attributes;
// and the attributes Samba writes must be those the other tests' fixtures (SambaValues.h) write.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "engine/ZoneIdentifier.h"
#include "engine/mfsADS.h"
#include "platform/NamedStream.h"
#include "support/SambaValues.h"
#include "support/TempTree.h"

namespace {

const std::string zoneText = "[ZoneTransfer]\r\nZoneId=3\r\n";  // 26 bytes, as browsers write it

// Tries the four folders in this order and returns the first path this process may execute; an
// empty string makes SetUp skip the test rather than fail it.
std::string findProgram(const std::string& name)
{
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// Runs a program to its end; its standard output and error together.
std::string run(const std::vector<std::string>& args, int& status)
{
    // If the pipe cannot be made, the output is empty and `status` keeps whatever value the caller
    // gave it.
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's standard output and error both go to the pipe's one write end, so the caller
        // gets them interleaved as a single text.
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv takes `args[0]` as the program's path and searches no PATH, so callers pass a full
        // path such as findProgram returns; 127 is the exit status when exec fails.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent must drop its copy of the write end, or read would never see end of file and the
    // loop below would hang after the child exits.
    close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    // The pipe is drained before waitpid, so a child that writes more than the pipe holds is never
    // left blocked on a full pipe.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    waitpid(pid, &status, 0);
    return output;
}

int freeLoopbackPort()
{
    // The address is zeroed, so the port is 0 and the kernel picks a free one, which getsockname
    // reads back. The socket is closed before smbd binds, so the port is only likely to still be
    // free. The result is -1 if either call fails.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// Used only to wait for smbd: true once something accepts connections on the loopback port.
bool accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

std::string attribute(const std::string& path, const std::string& name)
{
    // The value is read into a 70000-byte buffer with lgetxattr, which does not follow a final
    // link. Any failure gives "(missing)", so a comparison fails with readable text instead of an
    // empty string.
    std::string value(70000, '\0');
    const ssize_t n = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    return n < 0 ? std::string("(missing)") : value.substr(0, static_cast<size_t>(n));
}

class SambaShare : public ::testing::Test {
protected:
    void SetUp() override
    {
        smbd_ = findProgram("smbd");
        smbclient_ = findProgram("smbclient");
        if (smbd_.empty() || smbclient_.empty())
            GTEST_SKIP() << "smbd and smbclient are needed (Debian packages samba and smbclient)";
        if (!std::filesystem::exists("/usr/lib/x86_64-linux-gnu/samba/vfs/streams_xattr.so")
            && !std::filesystem::exists("/usr/lib/samba/vfs/streams_xattr.so"))
            GTEST_SKIP() << "Samba's streams_xattr module is missing (Debian package samba-vfs-modules)";
        if (geteuid() != 0)
            GTEST_SKIP() << "smbd serves a share only when started as root";
        const passwd* nobody = getpwnam("nobody");
        if (!nobody)
            GTEST_SKIP() << "no user nobody to be the share's guest";
        // The guest writes the share as "nobody": it must reach the folder.
        share_ = tree_.folder("share");
        // The guest works as nobody, so nobody needs search rights on the temporary root (0755)
        // and write rights in the share (0777).
        chmod(tree_.root().c_str(), 0755);
        chmod(share_.c_str(), 0777);
        if (!reachableBy(nobody->pw_uid, nobody->pw_gid))
            GTEST_SKIP() << "user nobody cannot enter the temporary folder " << tree_.root();
        // This probe skips nothing: if the file system keeps no user attributes, the throw fails
        // the setup. The attribute is removed again before Samba sees the folder.
        TempTree::attribute(share_, "user.qenads.probe", "1");  // throws where user. is not kept
        lremovexattr(share_.c_str(), "user.qenads.probe");

        const std::string state = tree_.folder("state");
        port_ = freeLoopbackPort();
        // All of smbd's state, locks, logs and pid files stay under the temporary tree, and it
        // listens only on lo at the chosen port, so the system's own Samba setup is not touched.
        std::ofstream(tree_.path("smb.conf"))
            << "[global]\n"
            << "smb ports = " << port_ << "\n"
            << "interfaces = lo\nbind interfaces only = yes\n"
            << "private dir = " << state << "\nlock directory = " << state << "\nstate directory = " << state
            << "\ncache directory = " << state << "\npid directory = " << state << "\nncalrpc dir = " << state
            << "/ncalrpc\n"
            << "log file = " << state << "/log.%m\n"
            << "server role = standalone server\n"
            << "map to guest = Bad User\nguest account = nobody\n"
            << "load printers = no\nprinting = bsd\nprintcap name = /dev/null\n"
            << "disable spoolss = yes\n"
            << "[s]\npath = " << share_ << "\nread only = no\n"
            << "guest ok = yes\nguest only = yes\n"
            << "vfs objects = streams_xattr\nstore dos attributes = yes\n";
        server_ = fork();
        if (server_ == 0) {
            // Both the child and the parent call setpgid, so the group exists whichever runs
            // first; TearDown relies on that group.
            setpgid(0, 0);  // its workers too end with the group
            const int log = open((state + "/smbd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(log, 1);
            dup2(log, 2);
            const std::string conf = tree_.path("smb.conf");
            execl(smbd_.c_str(), smbd_.c_str(), "--foreground", "--no-process-group", "--debug-stdout", "-s",
                  conf.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(server_, server_);
        // Polls for up to 200 × 50 ms, about ten seconds, then asserts once more and shows smbd's
        // own output if it still does not answer.
        for (int i = 0; i < 200 && !accepts(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(accepts(port_)) << "smbd did not start: " << std::ifstream(state + "/smbd.out").rdbuf();
    }

    void TearDown() override
    {
        if (server_ > 0) {
            // A negative pid signals the whole process group, so smbd's forked workers end along
            // with it.
            kill(-server_, SIGTERM);
            int status = 0;
            waitpid(server_, &status, 0);
        }
    }

    // Runs smbclient commands on the share as a guest, over SMB3 as Windows speaks it.
    std::string client(const std::string& commands)
    {
        int status = 0;
        // -N sends no password, so the connection is a guest's; -m SMB3 sets the highest protocol;
        // -c runs the semicolon-separated commands and exits.
        const std::string output = run(
            {smbclient_, "//127.0.0.1/s", "-p", std::to_string(port_), "-N", "-m", "SMB3", "-c", commands},
            status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << commands << "\n" << output;
        return output;
    }

    bool reachableBy(uid_t uid, gid_t gid)
    {
        const pid_t child = fork();
        if (child == 0)
            _exit(setgid(gid) == 0 && setuid(uid) == 0 && access(share_.c_str(), W_OK | X_OK) == 0 ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    TempTree tree_;
    std::string share_;
    std::string smbd_, smbclient_;
    int port_ = -1;
    pid_t server_ = -1;
};

}  // namespace

TEST_F(SambaShare, AScanSeesWhatAWindowsClientOfTheShareSees)
{
    // Local sources: zone holds the 26 bytes of zoneText, main holds 9 bytes, and empty holds 0
    // bytes.
    const std::string local = tree_.folder("local");
    std::ofstream(local + "/zone") << zoneText;
    std::ofstream(local + "/main") << "main data";
    std::ofstream(local + "/empty");
    // A name such as download.exe:Zone.Identifier makes smbclient write an alternate stream, which
    // streams_xattr stores as an extended attribute of the file.
    client("lcd " + local
           + "; put main download.exe; put zone download.exe:Zone.Identifier; put empty download.exe:empty;"
             " put main plain.txt; put main marked.txt; put zone marked.txt:Zone.Identifier;"
             " setmode marked.txt +rhs; mkdir folder; put zone folder:Zone.Identifier");

    // What Samba wrote is what the fixtures of the other tests write.
    const std::string download = share_ + "/download.exe";
    EXPECT_EQ(attribute(download, samba::streamAttribute("Zone.Identifier")), samba::streamValue(zoneText));
    EXPECT_EQ(attribute(download, samba::streamAttribute("empty")), samba::streamValue(""));
    const std::string dosAttrib = attribute(download, "user.DOSATTRIB");
    ASSERT_EQ(dosAttrib.size(), 24u);
    // Only the first 12 bytes are compared, because the rest of the record differs from file to
    // file.
    EXPECT_EQ(dosAttrib.substr(0, 12), samba::dosAttrib(0).substr(0, 12)) << "a version 5 record";

    Tmfs store;
    std::vector<std::string> folders{share_};
    myFFRecr criteria;
    criteria.Folders = &folders;
    store.Scan(criteria);
    std::map<std::string, const TFileObject*> hits;
    for (int i = 0; i < store.Count(); ++i)
        hits[store[i].FileName.substr(share_.size())] = &store[i];
    // The expected hits are download.exe, marked.txt and folder/; plain.txt got only
    // user.DOSATTRIB, which the scan does not count as a stream.
    ASSERT_EQ(hits.size(), 3u) << "plain.txt carries only Samba's bookkeeping";
    std::map<std::string, int64_t> streams;
    for (const TStreamRecord& s : hits.at("/download.exe")->Streams)
        streams[s.Name] = s.Size;
    // 26 is the size of zoneText and 0 is the size of the empty local file, so each stream's size
    // comes through unchanged.
    EXPECT_EQ(streams, (std::map<std::string, int64_t>{{"Zone.Identifier", 26}, {"empty", 0}}));
    EXPECT_EQ(hits.at("/folder/")->Streams.at(0).Size, 26);
    EXPECT_EQ(hits.at("/marked.txt")->Attributes & 0x27, 0x27) << "read-only, hidden, system, archive";
    // Nothing marked download.exe, so none of the read-only, hidden and system bits may be set.
    EXPECT_EQ(hits.at("/download.exe")->Attributes & 0x7, 0);

    std::vector<unsigned char> bytes;
    const TStreamRecord& zone = hits.at("/folder/")->Streams.at(0);
    // The folder's stream is read back through its platform name, with a limit of 1024 bytes, to
    // check that the content matches what the client wrote.
    EXPECT_EQ(platform::readNamedStream(hits.at("/folder/")->ObjectPath(), zone.PlatformName, bytes, 1024),
              platform::ReadResult::Ok);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), zoneText);

    // Removed here, gone for the client too; the file's other stream and data stay.
    std::string error;
    EXPECT_EQ(RemoveZoneIdentifier(*hits.at("/download.exe"), error), ZoneRemoval::Removed) << error;
    const std::string info = client("allinfo download.exe");
    // The check goes through smbclient, so the removal is confirmed as the share's client sees it,
    // not only by the local attribute.
    EXPECT_EQ(info.find(":Zone.Identifier:$DATA"), std::string::npos) << info;
    EXPECT_NE(info.find("stream: [:empty:$DATA], 0 bytes"), std::string::npos) << info;
    // 9 bytes is the length of "main data", so the file's own data stayed as it was written.
    EXPECT_NE(info.find("stream: [::$DATA], 9 bytes"), std::string::npos) << info;
}
