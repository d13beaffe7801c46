/*
 * Sets up the OpenSSL client context for FTP connections, keeps the TLS sessions servers hand out,
 * and reads a server certificate's data. create() configures the context and stores the object's
 * address in it; OpenSSL later calls onNewSession, which finds the object through that address and
 * queues the session. takeSession() hands queued sessions out, and reset() releases what is left,
 * before each create() and on destruction.
 */
#include "transfer/core/ftptls.h"

#include "transfer/core/ftperror.h"

#include <QFileInfo>
#include <QTimeZone>

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

// Drains the calling thread's OpenSSL error queue, so no old entry turns up in a later message. An
// empty queue gives an empty string.
QString lastSslError()
{
    unsigned long e = ERR_get_error();
    QString out;
    while (e) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        out = QString::fromLatin1(buf); // the last one is the most specific
        e = ERR_get_error();
    }
    return out;
}

int passwordCallback(char *buf, int size, int, void *user)
{
    const QByteArray *pass = static_cast<const QByteArray *>(user);
    // A phrase longer than OpenSSL's buffer is cut: with size 1024 and 1100 bytes, 1024 are
    // copied. The returned length counts, so no terminating zero is written.
    const int n = qMin(size, int(pass->size()));
    memcpy(buf, pass->constData(), size_t(n));
    return n;
}

QString nameOneLine(const X509_NAME *name)
{
    if (!name)
        return {};
    char buf[512];
    X509_NAME_oneline(name, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

} // namespace

TFtpTlsContext::~TFtpTlsContext() { reset(); }

static int contextIndex()
{
    // Allocated once per process and shared by all contexts; each context keeps its own pointer in
    // that slot.
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

int TFtpTlsContext::onNewSession(SSL *ssl, SSL_SESSION *session)
{
    auto *self = static_cast<TFtpTlsContext *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), contextIndex()));
    // Returning 0 leaves the reference with OpenSSL, which then releases it; queueing the session
    // here as well would free it twice.
    if (!self || !SSL_SESSION_is_resumable(session))
        return 0;
    self->m_sessions.push_back(session);
    // A ninth session pushes out the oldest one, at the front.
    while (self->m_sessions.size() > 8) {
        SSL_SESSION_free(self->m_sessions.front());
        self->m_sessions.pop_front();
    }
    return 1; // the reference is ours now
}

SSL_SESSION *TFtpTlsContext::takeSession()
{
    if (m_sessions.empty())
        return nullptr;
    // The newest session goes first. Removing it from the queue passes ownership to the caller, so
    // reset() cannot free it again.
    SSL_SESSION *s = m_sessions.back();
    m_sessions.pop_back();
    return s;
}

void TFtpTlsContext::reset()
{
    for (SSL_SESSION *s : m_sessions)
        SSL_SESSION_free(s);
    m_sessions.clear();
    if (m_ctx)
        SSL_CTX_free(m_ctx);
    m_ctx = nullptr;
    m_clientCert = false;
    m_pass.fill('\0');
    m_pass.clear();
}

void TFtpTlsContext::create(const TFtpTlsFiles &files, int maxVersion)
{
    reset();
    ERR_clear_error();
    m_ctx = SSL_CTX_new(TLS_client_method());
    if (!m_ctx)
        throw EFtpError(EFtpError::Tls, QStringLiteral("TLS library not usable: %1").arg(lastSslError()));
    SSL_CTX_set_min_proto_version(m_ctx, TLS1_2_VERSION);
    if (maxVersion)
        SSL_CTX_set_max_proto_version(m_ctx, maxVersion);
    // Servers often end data connections without close_notify; the transfer
    // reply on the control connection tells whether the data arrived whole.
    SSL_CTX_set_options(m_ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Client mode makes OpenSSL report new sessions to the callback; without the internal store,
    // m_sessions is where they are kept.
    SSL_CTX_set_session_cache_mode(m_ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_set_ex_data(m_ctx, contextIndex(), this);
    SSL_CTX_sess_set_new_cb(m_ctx, &TFtpTlsContext::onNewSession);
    SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(m_ctx);
    if (!files.rootFile.isEmpty() && QFileInfo::exists(files.rootFile)) {
        if (SSL_CTX_load_verify_locations(m_ctx, QFile::encodeName(files.rootFile).constData(), nullptr) != 1)
            throw EFtpError(EFtpError::Tls, QStringLiteral("Cannot read root certificate file %1: %2").arg(files.rootFile, lastSslError()));
    }
    if (!files.certFile.isEmpty() && !files.keyFile.isEmpty() && QFileInfo::exists(files.certFile)
        && QFileInfo::exists(files.keyFile)) {
        if (files.passPhrase)
            m_pass = files.passPhrase();
        // Must be set before the key is loaded below, since that is when OpenSSL asks for the
        // phrase.
        SSL_CTX_set_default_passwd_cb(m_ctx, passwordCallback);
        SSL_CTX_set_default_passwd_cb_userdata(m_ctx, &m_pass);
        if (SSL_CTX_use_certificate_chain_file(m_ctx, QFile::encodeName(files.certFile).constData()) != 1
            || SSL_CTX_use_PrivateKey_file(m_ctx, QFile::encodeName(files.keyFile).constData(), SSL_FILETYPE_PEM) != 1
            || SSL_CTX_check_private_key(m_ctx) != 1)
            throw EFtpError(EFtpError::Tls, QStringLiteral("Cannot use client certificate %1: %2").arg(files.certFile, lastSslError()));
        m_clientCert = true;
    }
}

TCerticateInfo FtpPeerCertificateInfo(SSL *ssl, const QString &serverName)
{
    TCerticateInfo info;
    if (!ssl)
        return info;
    X509 *cert = SSL_get1_peer_certificate(ssl);
    if (!cert)
        return info;
    info.Server = serverName;
    // X.509 stores the version counting from zero: a stored 2 means version 3.
    info.Version = int(X509_get_version(cert)) + 1;
    if (BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr)) {
        char *hex = BN_bn2hex(bn);
        bool ok = false;
        // Serial numbers may be up to 20 bytes long; one that does not fit 63 bits fails to
        // convert and is shown as 0.
        const qint64 v = QByteArray(hex).toLongLong(&ok, 16);
        info.SerialNumber = ok ? v : 0;
        OPENSSL_free(hex);
        BN_free(bn);
    }
    info.Issuer = nameOneLine(X509_get_issuer_name(cert));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    if (X509_digest(cert, EVP_sha256(), md, &mdLen) == 1)
        info.Fingerprint = QByteArray(reinterpret_cast<const char *>(md), int(mdLen)).toHex(':').toUpper();
    struct tm t {};
    // tm counts years from 1900 and months from 0, so 125 and 0 give January 2025. If the time
    // cannot be read, ValidUntil keeps its default, the moment info was created.
    if (ASN1_TIME_to_tm(X509_get0_notAfter(cert), &t) == 1)
        info.ValidUntil = QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                                    QTime(t.tm_hour, t.tm_min, t.tm_sec), Qt::UTC).toLocalTime();
    X509_free(cert);
    return info;
}

bool FtpTlsAvailable()
{
    SSL_CTX *c = SSL_CTX_new(TLS_client_method());
    if (!c)
        return false;
    SSL_CTX_free(c);
    return true;
}
