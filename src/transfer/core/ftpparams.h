#pragma once
// Connection settings of an FTP destination. Plain data, filled by the
// project code and the command-line tool; the client applies them.
#include <QByteArray>
#include <QString>

// Login method through an FTP proxy; the stored number is the ordinal.
enum TIdFtpProxyType {
    fpcmNone = 0,
    fpcmUserSite,            // USER user@hostname
    fpcmSite,                // SITE hostname (after logging in to the proxy)
    fpcmOpen,                // OPEN hostname
    fpcmUserPass,            // USER user@firewalluser@hostname
    fpcmTransparent,         // proxy login, then the normal login
    fpcmUserHostFireWallID,  // USER hostuserID@hostname firewallUsername
};

struct TFtpProxyParams {
    QString Server;
    QString Username;
    QByteArray Password;
    int Port = 2121;
    int Mode = fpcmNone;
};

enum TTextChange { tcNone = 0, tcLower, tcUpper };

// 0 off, 1 explicit if available, 2 explicit required, 3 (or more) implicit.
enum TFtpSecureMode { smNone = 0, smExplicit = 1, smRequire = 2, smImplicit = 3 };

struct TFtpParams {
    QString Caption;
    QString Host;
    QString Username;
    QString Directory;
    QString InvalidChars;
    QString Fingerprint;
    QByteArray Password;
    int Port = 21;
    int SecureMode = smNone;
    int TimeOffset = 0;
    int ConnTimeout = 10000;
    int ConnAttempts = 3;
    int ResponseTimeOut = 30000;
    int CertVerify = 0;
    int KeepAlive = 0;
    int KeepAliveCmd = 0;
    bool UseTimeOffset = false;
    bool Quotes = false;
    bool Passive = true;
    bool UseHost = true;
    bool WriteLog = false;
    bool ForceUtf8 = false;
    bool UseIPv6 = false;
    bool UseExts = false;
    bool UseOpts = true;
    TTextChange CaseMode = tcNone;
    TFtpProxyParams Proxy;
};
