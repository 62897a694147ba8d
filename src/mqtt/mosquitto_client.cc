#include "mqtt/mosquitto_client.h"

#include <mosquitto.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/error.h"

namespace pelm {
namespace {

// The library's own set-up, once for the process before any client.
void init_library() {
  static const int done = mosquitto_lib_init();
  (void)done;
}

std::string reason_of(int rc) {
  if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
  return mosquitto_strerror(rc);
}

[[noreturn]] void fail(const std::string& what, const std::string& subject, int rc) {
  ErrorDetail detail;
  detail.what = what;
  detail.subject = subject;
  detail.subject_kind = ErrorDetail::Subject::kDevice;
  detail.reason = reason_of(rc);
  throw Error(kDeviceIoError, detail);
}

bool readable_now(int fd) {
  pollfd p{fd, POLLIN, 0};
  return fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

constexpr int kMostReadsAtOnce = 256;

}  // namespace

MosquittoClient::MosquittoClient(BrokerAddress address) : address_(std::move(address)) {
  init_library();
  mosq_ = mosquitto_new(nullptr, true, this);
  if (mosq_ == nullptr) fail("cannot make a client for", broker_url(address_), MOSQ_ERR_NOMEM);
}

MosquittoClient::~MosquittoClient() { mosquitto_destroy(mosq_); }

void MosquittoClient::set_up(const MqttSession& session) {
  const char* id = session.client_id.empty() ? nullptr : session.client_id.c_str();
  int rc = mosquitto_reinitialise(mosq_, id, session.clean, this);
  if (rc != MOSQ_ERR_SUCCESS) fail("cannot set up the connection to", broker_url(address_), rc);
  mosquitto_connect_callback_set(mosq_, &on_connect);
  mosquitto_disconnect_callback_set(mosq_, &on_disconnect);
  mosquitto_publish_callback_set(mosq_, &on_publish);
  mosquitto_message_callback_set(mosq_, &on_message);
  mosquitto_subscribe_callback_set(mosq_, &on_subscribe);
  mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  if (!address_.user.empty()) {
    rc = mosquitto_username_pw_set(mosq_, address_.user.c_str(),
                                   address_.password.empty() ? nullptr : address_.password.c_str());
    if (rc != MOSQ_ERR_SUCCESS) fail("cannot give the login to", broker_url(address_), rc);
  }
  if (address_.tls) {
    const auto file = [](const std::string& f) { return f.empty() ? nullptr : f.c_str(); };
    rc = mosquitto_tls_set(mosq_, file(address_.ca_file), address_.ca_file.empty() ? "/etc/ssl/certs" : nullptr,
                           file(address_.cert_file), file(address_.key_file), nullptr);
    if (rc != MOSQ_ERR_SUCCESS) fail("cannot use the certificates for", broker_url(address_), rc);
  }
  if (session.will) {
    const MqttWill& will = *session.will;
    rc = mosquitto_will_set(mosq_, will.topic.c_str(), static_cast<int>(will.payload.size()), will.payload.data(),
                            will.qos, false);
    if (rc != MOSQ_ERR_SUCCESS) fail("cannot set the will for", broker_url(address_), rc);
  }
}

void MosquittoClient::connect(const MqttSession& session) {
  set_up(session);
  open_ = true;
  const int rc = mosquitto_connect_async(mosq_, address_.host.c_str(), address_.port, session.keepalive_seconds);
  if (rc != MOSQ_ERR_SUCCESS) lost(rc);
}

void MosquittoClient::disconnect() {
  if (!open_) return;
  mosquitto_disconnect(mosq_);
  // The goodbye is written now, while the socket is still there.
  mosquitto_loop_write(mosq_, 1);
  open_ = false;
}

int MosquittoClient::publish(std::string_view topic, std::string_view payload, int qos) {
  int mid = 0;
  const std::string name(topic);
  const int rc = mosquitto_publish(mosq_, &mid, name.c_str(), static_cast<int>(payload.size()), payload.data(), qos, false);
  if (rc != MOSQ_ERR_SUCCESS) fail("cannot publish to", broker_url(address_), rc);
  return mid;
}

void MosquittoClient::subscribe(std::string_view pattern, int qos) {
  const std::string filter(pattern);
  const int rc = mosquitto_subscribe(mosq_, nullptr, filter.c_str(), qos);
  if (rc != MOSQ_ERR_SUCCESS) fail("cannot subscribe at", broker_url(address_), rc);
}

int MosquittoClient::descriptor() const { return open_ ? mosquitto_socket(mosq_) : -1; }

bool MosquittoClient::wants_write() const { return open_ && mosquitto_want_write(mosq_); }

MqttClient::Time MosquittoClient::next_service(Time now) const {
  // Keep-alive pings and the resending of unacknowledged messages are
  // checked by the library at each service; once a second is enough for
  // keep-alives of several seconds.
  if (!events_.empty()) return now;  // a failed connect has its news already
  return open_ ? now + std::chrono::seconds(1) : Time::max();
}

std::vector<MqttEvent> MosquittoClient::service(bool readable, bool writable) {
  if (open_ && readable) {
    for (int i = 0; i < kMostReadsAtOnce && open_; ++i) {
      const int rc = mosquitto_loop_read(mosq_, 1);
      if (rc != MOSQ_ERR_SUCCESS) lost(rc);
      if (!readable_now(descriptor())) break;
    }
  }
  if (open_ && (writable || mosquitto_want_write(mosq_))) {
    const int rc = mosquitto_loop_write(mosq_, 1);
    if (rc != MOSQ_ERR_SUCCESS) lost(rc);
  }
  if (open_) {
    const int rc = mosquitto_loop_misc(mosq_);
    if (rc != MOSQ_ERR_SUCCESS) lost(rc);
  }
  std::vector<MqttEvent> events;
  events.swap(events_);
  return events;
}

void MosquittoClient::lost(int rc) {
  if (!open_) return;
  open_ = false;
  MqttEvent event;
  event.kind = MqttEvent::Kind::kDisconnected;
  event.reason = reason_of(rc);
  events_.push_back(std::move(event));
}

void MosquittoClient::on_connect(mosquitto*, void* self, int rc) {
  auto* client = static_cast<MosquittoClient*>(self);
  MqttEvent event;
  if (rc == 0) {
    event.kind = MqttEvent::Kind::kConnected;
  } else {
    event.kind = MqttEvent::Kind::kRefused;
    event.reason = mosquitto_connack_string(rc);
  }
  client->events_.push_back(std::move(event));
}

void MosquittoClient::on_disconnect(mosquitto*, void* self, int rc) {
  auto* client = static_cast<MosquittoClient*>(self);
  if (rc != 0) client->lost(rc);
}

void MosquittoClient::on_publish(mosquitto*, void* self, int mid) {
  MqttEvent event;
  event.kind = MqttEvent::Kind::kPublished;
  event.message_id = mid;
  static_cast<MosquittoClient*>(self)->events_.push_back(std::move(event));
}

void MosquittoClient::on_subscribe(mosquitto*, void* self, int mid, int granted_count, const int* granted) {
  // 0x80 is the broker's refusal of a filter.
  constexpr int kRefusedFilter = 0x80;
  auto* client = static_cast<MosquittoClient*>(self);
  MqttEvent event;
  event.message_id = mid;
  event.kind = MqttEvent::Kind::kSubscribed;
  for (int i = 0; i < granted_count; ++i) {
    if (granted[i] == kRefusedFilter) event.reason = "the broker refused the subscription";
  }
  client->events_.push_back(std::move(event));
}

void MosquittoClient::on_message(mosquitto*, void* self, const mosquitto_message* message) {
  MqttEvent event;
  event.kind = MqttEvent::Kind::kMessage;
  event.topic = message->topic;
  if (message->payloadlen > 0) event.payload.assign(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen));
  static_cast<MosquittoClient*>(self)->events_.push_back(std::move(event));
}

}  // namespace pelm
