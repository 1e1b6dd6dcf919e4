// One running copy per program and user. The first start serves a local
// socket; a later start connects, sends its folder and command line, and ends
// once the first copy has answered that it took them.
//
// What is handed over (folder and document names) is the user's business: the
// socket lives in a folder only the user can enter (the runtime folder, else a
// private folder of the user's in the temporary folder), and each end checks
// that the other runs as the same user. A first copy that does not answer in
// time (busy, or stuck) is not waited for: the new start runs on its own. The
// first copy reads a hand-over for a limited time and up to a limited size.
#include <sys/socket.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/ui/Application.h"
#include "platform/ui/Folders.h"

namespace {

QLocalServer* gServer = nullptr;
constexpr char kMagic[4] = {'Q', 'S', 'I', '1'};
constexpr char kAnswer[2] = {'O', 'K'};
constexpr int kConnectMilliseconds = 1000;
constexpr int kSendMilliseconds = 3000;
// A busy first copy answers when its event loop gets to the hand-over.
constexpr int kAnswerMilliseconds = 8000;
// How long the first copy waits for a hand-over to be complete.
constexpr int kReceiveMilliseconds = 5000;

bool PeerIsThisUser(qintptr descriptor) { return LocalPeerIsThisUser(intptr_t(descriptor)); }

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

bool GetU32(std::string_view in, size_t& pos, uint32_t& v) {
  if (in.size() - pos < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(in[pos + size_t(i)])) << (8 * i);
  pos += 4;
  return true;
}

// The whole message (magic and length) is there: its size, else 0 (more to
// come) or -1 (not a message of ours).
int64_t CompleteMessageSize(const QByteArray& buffer) {
  if (buffer.size() < 8) {
    if (std::memcmp(buffer.constData(), kMagic, size_t(std::min<qsizetype>(buffer.size(), 4)))) return -1;
    return 0;
  }
  if (std::memcmp(buffer.constData(), kMagic, 4)) return -1;
  size_t pos = 4;
  uint32_t length = 0;
  GetU32(std::string_view(buffer.constData(), size_t(buffer.size())), pos, length);
  if (length > kMaxHandedOverBytes) return -1;
  if (uint64_t(buffer.size()) < 8 + uint64_t(length)) return 0;
  return int64_t(8 + length);
}

void Serve() {
  while (QLocalSocket* socket = gServer->nextPendingConnection()) {
    if (!PeerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // A hand-over that is not complete in time is dropped.
    QTimer::singleShot(kReceiveMilliseconds, socket, [socket] { socket->abort(); });
    auto buffer = std::make_shared<QByteArray>();
    auto handle = [socket, buffer]() {
      buffer->append(socket->readAll());
      int64_t size = CompleteMessageSize(*buffer);
      if (size < 0 || buffer->size() > qsizetype(kMaxHandedOverBytes + 8)) {
        socket->abort();
        return;
      }
      if (size == 0) return;
      std::string folder;
      std::vector<std::string> arguments;
      if (DecodeCommandLine(std::string_view(buffer->constData(), size_t(size)), &folder, &arguments)) {
        QueueCommandLine(arguments, folder, true);
        socket->write(kAnswer, sizeof kAnswer);
        socket->flush();
      }
      socket->disconnectFromServer();
    };
    QObject::connect(socket, &QLocalSocket::readyRead, socket, handle);
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->bytesAvailable() > 0) handle();
  }
}

}  // namespace

bool LocalPeerIsThisUser(intptr_t descriptor) {
  struct ucred peer {};
  socklen_t length = sizeof peer;
  return descriptor >= 0 && ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
         length == sizeof peer && peer.uid == ::geteuid();
}

std::string EncodeCommandLine(const std::string& folder, const std::vector<std::string>& arguments) {
  std::string body;
  PutU32(body, uint32_t(arguments.size()));
  PutU32(body, uint32_t(folder.size()));
  body += folder;
  for (const auto& a : arguments) {
    PutU32(body, uint32_t(a.size()));
    body += a;
  }
  std::string out(kMagic, 4);
  PutU32(out, uint32_t(body.size()));
  return out + body;
}

bool DecodeCommandLine(std::string_view bytes, std::string* folder, std::vector<std::string>* arguments) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 4)) return false;
  size_t pos = 4;
  uint32_t length = 0, count = 0;
  if (!GetU32(bytes, pos, length) || length > kMaxHandedOverBytes || length != bytes.size() - pos) return false;
  if (!GetU32(bytes, pos, count) || count > kMaxHandedOverArguments) return false;
  std::vector<std::string> out;
  std::string dir;
  for (uint32_t i = 0; i <= count; ++i) {
    uint32_t n = 0;
    if (!GetU32(bytes, pos, n) || n > bytes.size() - pos) return false;
    std::string s(bytes.substr(pos, n));
    pos += n;
    if (s.find('\0') != std::string::npos) return false;
    if (i == 0)
      dir = std::move(s);
    else
      out.push_back(std::move(s));
  }
  if (pos != bytes.size()) return false;
  if (folder) *folder = std::move(dir);
  if (arguments) *arguments = std::move(out);
  return true;
}

std::string SingleInstanceServerName(std::string_view programName) {
  std::string program;
  for (char c : programName) program += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
  std::string name = "quorl-" + program + "-" + std::to_string(::getuid());
  if (const char* tag = std::getenv("QUORL_INSTANCE_TAG"); tag && *tag) {
    name += "-";
    for (const char* p = tag; *p; ++p) name += (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') ? *p : '_';
  }
  std::string folder;
  if (FindPrivateRuntimeFolder(&folder) != noErr) return std::string();
  return folder + "/" + name;
}

namespace {

// Sends this start's folder and command line over the connected socket; true
// once the first copy has answered that it took them.
bool HandOver(QLocalSocket& socket) {
  char* cwd = ::getcwd(nullptr, 0);
  std::string folder = cwd ? cwd : "";
  std::free(cwd);
  std::string message = EncodeCommandLine(folder, GetStartArguments());
  socket.write(message.data(), qint64(message.size()));
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(kSendMilliseconds)) return false;
  QByteArray answer;
  while (answer.size() < qsizetype(sizeof kAnswer) && socket.waitForReadyRead(kAnswerMilliseconds))
    answer += socket.read(qint64(sizeof kAnswer) - answer.size());
  return answer == QByteArray(kAnswer, sizeof kAnswer);
}

}  // namespace

bool SingleInstanceCheck(std::string_view programName) {
  if (const char* script = std::getenv("QUORL_SCRIPT"); script && *script) return true;
  if (gServer) return true;
  const std::string path = SingleInstanceServerName(programName);
  if (path.empty()) return true;  // no private place for the socket: each start runs on its own
  const QString name = QString::fromStdString(path);
  {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(kConnectMilliseconds)) {
      if (PeerIsThisUser(socket.socketDescriptor()) && HandOver(socket)) {
        socket.disconnectFromServer();
        return false;
      }
      // Someone listens but does not take the documents: this start runs on
      // its own, and leaves the name to the copy that holds it.
      socket.abort();
      return true;
    }
  }
  gServer = new QLocalServer;
  gServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!gServer->listen(name)) {
    // No copy answered: a socket left by one that ended without cleaning up.
    QLocalServer::removeServer(name);
    if (!gServer->listen(name)) {
      delete gServer;
      gServer = nullptr;
      return true;  // runs on its own
    }
  }
  QObject::connect(gServer, &QLocalServer::newConnection, gServer, Serve);
  return true;
}

void StopSingleInstanceServer() {
  if (!gServer) return;
  gServer->close();
  delete gServer;
  gServer = nullptr;
}
