// Prints the hosts the server on $DISPLAY accepts, one address a line.
#include <X11/Xlib.h>
#include <arpa/inet.h>

#include <cstdio>

int main() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return 1;
    int n = 0;
    Bool enabled;
    XHostAddress* hosts = XListHosts(dpy, &n, &enabled);
    for (int i = 0; i < n; i++) {
        char buf[INET6_ADDRSTRLEN];
        if (hosts[i].family == FamilyInternet && hosts[i].length == 4)
            printf("%s\n", inet_ntop(AF_INET, hosts[i].address, buf, sizeof buf));
        else
            printf("family %d\n", hosts[i].family);
    }
    if (hosts) XFree(hosts);
    XCloseDisplay(dpy);
    return 0;
}
