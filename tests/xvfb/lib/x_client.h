/* What the Xvfb tests' own small X clients share: telling windows by their
   UTF-8 caption and by their type (SDL makes each message box a dialog, the
   program's window a normal one), and sending a key to one window alone, so
   that it never reaches whatever holds the focus. Call open_display first:
   it connects, ignores X errors (a window may go while it is read) and finds
   the atoms. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static Atom utf8, net_wm_name, net_wm_type, type_dialog;

static int ignore_errors(Display* d, XErrorEvent* e) { (void)d; (void)e; return 0; }

static Display* open_display(void) {
  Display* d = XOpenDisplay(NULL);
  if (d == NULL) return NULL;
  XSetErrorHandler(ignore_errors);
  utf8 = XInternAtom(d, "UTF8_STRING", False);
  net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  net_wm_type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  type_dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  return d;
}

static int has_caption(Display* d, Window w, const char* caption) {
  Atom type; int format; unsigned long count, after; unsigned char* name = NULL;
  int same = 0;
  if (XGetWindowProperty(d, w, net_wm_name, 0, 256, False, utf8, &type, &format, &count,
                         &after, &name) == Success && name != NULL) {
    same = strcmp((char*)name, caption) == 0;
    XFree(name);
  }
  return same;
}

static int is_dialog(Display* d, Window w) {
  Atom type; int format; unsigned long count, after; unsigned char* value = NULL;
  int dialog = 0;
  if (XGetWindowProperty(d, w, net_wm_type, 0, 16, False, XA_ATOM, &type, &format, &count,
                         &after, &value) == Success && value != NULL) {
    for (unsigned long i = 0; i < count; i++) dialog |= ((Atom*)value)[i] == type_dialog;
    XFree(value);
  }
  return dialog;
}

static void send_key(Display* d, Window w, const char* key) {
  XKeyEvent e;
  memset(&e, 0, sizeof e);
  e.display = d;
  e.window = w;
  e.root = DefaultRootWindow(d);
  e.time = CurrentTime;
  e.same_screen = True;
  e.keycode = XKeysymToKeycode(d, XStringToKeysym(key));
  e.type = KeyPress;
  XSendEvent(d, w, True, KeyPressMask, (XEvent*)&e);
  e.type = KeyRelease;
  XSendEvent(d, w, True, KeyReleaseMask, (XEvent*)&e);
  XFlush(d);
}
