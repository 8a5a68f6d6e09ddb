# A print scheduler (CUPS) of the test's own, for the tests of print queues:
# its configuration, spool, logs and socket live in $work/cups, it listens on
# that socket only, and it is stopped when the script ends. Its two queues
# keep every job as files through a backend of the test's own, so nothing is
# printed on paper:
#   raw    a raw queue (lpadmin -m raw), as for a dot-matrix printer on a port;
#   pages  a queue with a PDF driver of the test's own, A4 by default.
# Each job of a queue is $work/cups/jobs/QUEUE/N.job, with its content type
# in N.type and its title in N.title, written last. Source after tmux_lib.sh;
# a machine without cupsd, or a run that is not root's, skips the test
# (status 77), as the scheduler is started as root.

cups=$work/cups
scheduler_pid=

need_scheduler() {
    if ! command -v cupsd > /dev/null || ! command -v lpadmin > /dev/null || [[ ! -d /usr/lib/cups/daemon ]]; then
        echo "SKIPPED: no CUPS scheduler here (Debian packages cups-daemon and cups-client)"
        exit 77
    fi
    if [[ $(id -u) -ne 0 ]]; then
        echo "SKIPPED: the test's own CUPS scheduler is started as root"
        exit 77
    fi
}

# The scheduler goes before the folder does.
cups_cleanup() {
    if [[ -n $scheduler_pid ]]; then
        kill -CONT "$scheduler_pid" 2> /dev/null || true
        kill "$scheduler_pid" 2> /dev/null || true
        wait "$scheduler_pid" 2> /dev/null || true
    fi
    cleanup
}
trap cups_cleanup EXIT

write_scheduler_files() {
    mkdir -p "$cups"/{bin/backend,bin/daemon,spool,cache,state,tmp,log,ssl,jobs/raw,jobs/pages}
    cp /usr/lib/cups/daemon/* "$cups/bin/daemon/"
    cat > "$cups/bin/backend/keep" << 'EOF'
#!/bin/sh
# keep: each job a file of its own in the folder that the device URI names.
if [ $# -eq 0 ]; then echo 'direct keep "Unknown" "Keeps each job in a file"'; exit 0; fi
dir=${DEVICE_URI#keep:}
if [ -n "$6" ]; then cat "$6" > "$dir/$1.job"; else cat > "$dir/$1.job"; fi
printf '%s\n' "$CONTENT_TYPE" > "$dir/$1.type"
printf '%s\n' "$3" > "$dir/$1.part" && mv "$dir/$1.part" "$dir/$1.title"
EOF
    chmod 755 "$cups/bin/backend/keep"
    cat > "$cups/cupsd.conf" << EOF
Listen $cups/cups.sock
Browsing No
LogLevel info
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
EOF
    cat > "$cups/cups-files.conf" << EOF
ServerBin $cups/bin
ServerRoot $cups
ServerKeychain $cups/ssl
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
TempDir $cups/tmp
Printcap $cups/printcap
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
EOF
    # A page printer that takes PDF as it is: the driver is the backend.
    cat > "$cups/pages.ppd" << 'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PAGES.PPD"
*Manufacturer: "Quorvel Tests"
*Product: "(Page Printer)"
*ModelName: "Quorvel Test Page Printer"
*ShortNickName: "Quorvel Test Page Printer"
*NickName: "Quorvel Test Page Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea Letter/US Letter: "18 36 594 756"
*ImageableArea A4/A4: "18 36 577 806"
*DefaultPaperDimension: A4
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
EOF
    # The backend runs as lp.
    chown lp "$cups/jobs/raw" "$cups/jobs/pages"
    chmod 755 "$cups" "$cups/jobs"
}

scheduler_running() { [[ -S $cups/cups.sock ]] && lpstat -r 2> /dev/null | grep -q "scheduler is running"; }

# run_scheduler: starts the scheduler (again), with the queues it had.
run_scheduler() {
    cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" &
    scheduler_pid=$!
    wait_until 20 "the scheduler to answer" scheduler_running
}

stop_scheduler() {
    kill "$scheduler_pid"
    wait "$scheduler_pid" 2> /dev/null || true
    scheduler_pid=
}

# start_scheduler: the scheduler and its two queues, raw the default one.
# The programs use it alone: CUPS_SERVER, the scheduler's folder for the
# client's files too and a home of their own (no client.conf or lpoptions of
# the machine), no PRINTER or LPDEST.
start_scheduler() {
    need_scheduler
    write_scheduler_files
    export CUPS_SERVER=$cups/cups.sock CUPS_SERVERROOT=$cups HOME=$work/home
    unset PRINTER LPDEST
    mkdir -p "$HOME"
    run_scheduler
    # lpadmin warns that raw queues and drivers are deprecated; they work.
    lpadmin -p raw -E -v "keep:$cups/jobs/raw" -m raw 2> /dev/null
    lpadmin -p pages -E -v "keep:$cups/jobs/pages" -P "$cups/pages.ppd" 2> /dev/null
    lpadmin -d raw
}

# jobs_kept QUEUE: the numbers of the jobs the queue's backend has kept, in order.
jobs_kept() { (cd "$cups/jobs/$1" && ls -- *.title 2> /dev/null | sed 's/\.title$//' | sort -n); }
job_count() { jobs_kept "$1" | grep -c . || true; }
job_file() { echo "$cups/jobs/$1/$(jobs_kept "$1" | sed -n "${2}p").job"; }
job_title() { cat "$cups/jobs/$1/$(jobs_kept "$1" | sed -n "${2}p").title"; }
job_type() { cat "$cups/jobs/$1/$(jobs_kept "$1" | sed -n "${2}p").type"; }

count_reaches() { (($(job_count "$1") >= $2)); }
no_job_pending() { [[ -z $(lpstat -o 2> /dev/null) ]]; }
# wait_jobs QUEUE N: until the queue has kept N jobs and none is left to print;
# then it is exactly N.
wait_jobs() {
    wait_until 30 "$2 jobs kept on $1" count_reaches "$1" "$2"
    wait_until 30 "no job left to print" no_job_pending
    [[ $(job_count "$1") == "$2" ]] || fail "$(job_count "$1") jobs on $1, not $2"
}
