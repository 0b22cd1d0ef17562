#pragma once

#include <map>
#include <string>

// What a server on this computer answered to one GET.
struct HttpReply
{
    int Status = 0;                             // 0: no answer (nothing listens, or the connection broke)
    std::map<std::string, std::string> Headers; // names in lower case
    std::string Body;
};

// GET target ("/metrics", "/api/v1/query?query=up") from 127.0.0.1:port over HTTP/1.0, the body as sent
// (the request asks for no compression unless headers say otherwise: "Accept-Encoding: gzip\r\n").
HttpReply HttpGet(int port, const std::string &target, const std::string &headers = {});

// A text as a URL's query takes it: every byte but the unreserved ones as %XX.
std::string UrlEncoded(const std::string &text);
