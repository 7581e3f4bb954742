#!/usr/bin/env perl
# Generated-source runs of the assembler: random sources of relaxable
# branches, alignments (with and without an operand), origins that set the
# location forward and back over code already emitted, reservations, fill
# data and a second section, assembled for every processor whose module
# relaxes branches. A run fails when it ends in a phase error, an internal
# error or a crash: whatever else a generated source may earn (a branch out
# of reach in a section an origin made absolute, where branches are not
# relaxed) is counted, not failed. Each "Operand out of range" is checked
# against the listing: a branch whose target lies in its own section within
# -128..127 of the next statement fails the run.
# A run that takes longer than 5 seconds fails too.
#
#   tools/branch-runs.pl [RUNS [SEED]]
#
# RUNS sources per processor and option set (default 800), SEED the first
# seed (default 1); every source is made from its own seed, so a failure is
# made again by that seed alone. QASM names the assembler (default
# build/release/bin/qasm); CONFIGS limits the processor and option sets to
# those whose label (e.g. "OrvoD-J") matches this regular expression; JOBS
# how many sets run at once (default 4). Failing sources are kept in
# build/branch-runs/failed/. Exit 0 when no run failed.
use strict;
use warnings;
use File::Basename qw(dirname);
use File::Path qw(make_path remove_tree);
use Cwd qw(abs_path);

my $root = abs_path(dirname(abs_path($0)) . "/..");
my $runs = $ARGV[0] // 800;
my $firstSeed = $ARGV[1] // 1;
my $qasm = $ENV{QASM} // "$root/build/release/bin/qasm";
my $only = $ENV{CONFIGS} // "";
my $limit = 5;  # seconds a run may take; a generated source takes milliseconds
die "no assembler at $qasm (build the Release target qasm first)\n" unless -x $qasm;

# How each module family writes its branches and sections.
my %family = (
    orvod => {
        code => ".text", other => ".data",
        branches => ["jr %s", "jr c,%s", "calr %s", "djnz %s"],
        plain => ["nop", "ret"],
    },
    orvods => {
        code => '.sect "text"', other => '.sect "data"',
        branches => ["jr %s", "jr c,%s", "calr %s", "djnz %s"],
        plain => ["nop", "ret"],
    },
    orvob => {
        code => ".text", other => ".data",
        branches => ["jr %s", "jr nz,%s"],
        plain => ["nop", "ret"],
    },
    velk => {
        code => '.sect "code"', other => '.sect "data"',
        branches => ["jr %s", "jr z,%s"],
        plain => ["nop", "ret"],
    },
);

# Label, processor, options, family.
my @configs = (
    ["OrvoD", "-pOrvoD", "orvod"], ["OrvoD-J", "-pOrvoD -J", "orvod"],
    ["OrvoDL", "-pOrvoDL", "orvod"], ["OrvoDL-J", "-pOrvoDL -J", "orvod"],
    ["OrvoDS", "-pOrvoDS", "orvods"], ["OrvoDSL-J", "-pOrvoDSL -J", "orvods"],
    ["OrvoN-J", "-pOrvoN -J", "orvob"], ["OrvoI-J", "-pOrvoI -J", "orvob"],
    ["OrvoB-J", "-pOrvoB -J", "orvob"], ["OrvoBL-J", "-pOrvoBL -J", "orvob"],
    ["OrvoBS-J", "-pOrvoBS -J", "orvob"], ["OrvoBSL-J", "-pOrvoBSL -J", "orvob"],
    ["Velk-J", "-pVelk -J", "velk"], ["VelkRa-J", "-pVelkRa -J", "velk"],
    ["VelkRe-J", "-pVelkRe -J", "velk"], ["Velk+-J", "-pVelk+ -J", "velk"],
    ["VelkMini-J", "-pVelkMini -J", "velk"], ["DalenD-J", "-pDalenD -J", "velk"],
);

# A small seeded generator of its own, so that a seed makes the same source
# on every machine and perl.
my $state;
sub pick { my ($n) = @_; $state = ($state * 1103515245 + 12345) % 2147483648; return int($state / 65536) % $n; }
sub choose { my @a = @_; return $a[pick(scalar @a)]; }

sub source {
    my ($f, $seed) = @_;
    $state = $seed;
    my $labels = 3 + pick(6);
    # Both sections start 4096 units in and origins stay above that, so that
    # origins back from the location do not wrap below 0.
    my @out = ("\t$f->{other}", "\t.blkb 4096", "\t$f->{code}", "\t.blkb 4096");
    my %defined;
    my $statements = 8 + pick(40);
    my $inOther = 0;
    for (my $i = 0; $i < $statements; ++$i) {
        my $k = pick(100);
        if ($k < 30) {
            my $target = pick(8) == 0 ? "far" : "L" . pick($labels);
            push @out, "\t" . sprintf(choose(@{$f->{branches}}), $target);
        } elsif ($k < 45) {
            my $l = pick($labels);
            next if $defined{$l}++;
            push @out, "L$l:";
        } elsif ($k < 55) {
            push @out, "\t.blkb " . choose(1 + pick(4), 60 + pick(80), 120 + pick(16), 250 + pick(20)) . ",0";
        } elsif ($k < 60) {
            push @out, "\t.blkb " . choose(1 + pick(8), 100 + pick(40));
        } elsif ($k < 68) {
            push @out, "\t.align " . choose(2, 4, 8, 16, 256);
        } elsif ($k < 71) {
            push @out, "\t.align";
        } elsif ($k < 80) {
            # Origins forward and back, by number and from the location.
            push @out, "\t.org " . choose(4096 + pick(300), "\$-" . pick(200), "\$+" . pick(40), "\$");
        } elsif ($k < 84) {
            push @out, $inOther ? "\t$f->{code}" : "\t$f->{other}";
            $inOther = !$inOther;
        } else {
            push @out, "\t" . choose(@{$f->{plain}});
        }
    }
    push @out, "\t$f->{code}" if $inOther;
    # Every label is defined once, some at the end.
    for my $l (0 .. $labels - 1) { push @out, "L$l:\tnop" unless $defined{$l}; }
    push @out, "\t$f->{other}", "far:\tnop";
    return join("\n", @out) . "\n";
}

my $work = "$root/build/branch-runs";
remove_tree("$work/failed");
make_path("$work/failed");

# The lines of "Operand out of range" errors whose branch targets a label of
# its own section within reach: assembled again with a listing, whose
# location column gives each statement's address.
sub branchesInReach {
    my ($text, $messages, $options, $src, $obj) = @_;
    my @errorLines = $messages =~ /line 0*(\d+): QASM-E0073/g;
    return () unless @errorLines;
    my $lst = "$src.lst";
    `timeout $limit '$qasm' $options -o'$obj' -l'$lst' '$src' 2>&1`;
    open(my $fh, "<", $lst) or return ();
    my %location;
    while (my $l = <$fh>) {
        $location{$2} //= hex($1) if $l =~ /^([0-9A-F]{8}) .{20,}?\s(\d+) /;
    }
    close($fh);
    unlink($lst);
    my @lines = split /\n/, $text;
    my (%sectionOf, %labelLine, $section);
    for my $i (1 .. @lines) {
        $section = $lines[$i - 1] if $lines[$i - 1] =~ /^\t\.(text|data|sect)/;
        $sectionOf{$i} = $section // "";
        $labelLine{$1} = $i if $lines[$i - 1] =~ /^(\w+):/;
    }
    my @found;
    for my $n (@errorLines) {
        my ($target) = $lines[$n - 1] =~ /(\w+)\s*$/;
        my $t = $labelLine{$target // ""} or next;
        next if $sectionOf{$t} ne $sectionOf{$n};
        # A label takes the address of the next statement that has one.
        my ($at) = grep { defined $location{$_} } $t .. $t + 64;
        next unless defined $at && defined $location{$n};
        my $d = $location{$at} - ($location{$n} + 2);
        push @found, $n if $d >= -128 && $d <= 127;
    }
    return @found;
}

# One processor and option set: its runs, failures and runs with other
# errors. Failures are printed as they come.
sub runConfig {
    my ($label, $options, $fam) = @_;
    my ($n, $bad, $errs) = (0, 0, 0);
    my $src = "$work/$label.s";
    my $obj = "$work/$label.o";
    for my $seed ($firstSeed .. $firstSeed + $runs - 1) {
        my $text = source($family{$fam}, $seed);
        open(my $fh, ">", $src) or die "$src: $!\n";
        print $fh $text;
        close($fh);
        my $messages = `timeout $limit '$qasm' $options -o'$obj' '$src' 2>&1`;
        my $status = $?;
        my $code = $status >> 8;
        ++$n;
        $messages = "no end within $limit s" if $code == 124;
        if (($status & 127) || $code >= 15 || $messages =~ /Phase error|Internal assembler error|no end within/) {
            ++$bad;
            my $kept = "$work/failed/$label-$seed.s";
            open(my $k, ">", $kept) or die "$kept: $!\n";
            print $k $text;
            close($k);
            my ($first) = grep { /Phase error|Internal|Fatal|no end/i } split /\n/, $messages;
            printf "%s seed %d: %s\n", $label, $seed, ($status & 127) ? "signal " . ($status & 127) : ($first // "exit $code");
        } elsif ($code != 0) {
            ++$errs;
            my @inReach = branchesInReach($text, $messages, $options, $src, $obj);
            if (@inReach) {
                ++$bad;
                my $kept = "$work/failed/$label-$seed.s";
                open(my $k, ">", $kept) or die "$kept: $!\n";
                print $k $text;
                close($k);
                printf "%s seed %d: out of range on a branch in reach, line %s\n", $label, $seed, join(",", @inReach);
            }
        }
    }
    unlink($src, $obj);
    return ($n, $bad, $errs);
}

# The sets run JOBS at a time (default 4), each in a process of its own.
my $jobs = $ENV{JOBS} // 4;
my @chosen = grep { $only eq "" || $_->[0] =~ /$only/ } @configs;
my %running;
my @results;
$| = 1;
for my $i (0 .. $#chosen) {
    if (keys(%running) >= $jobs) {
        my $pid = wait();
        delete $running{$pid};
    }
    my $pid = fork();
    die "fork: $!\n" unless defined $pid;
    if ($pid == 0) {
        my @r = runConfig(@{$chosen[$i]});
        open(my $out, ">", "$work/result-$i") or die;
        print $out "@r\n";
        close($out);
        exit 0;
    }
    $running{$pid} = 1;
}
1 while wait() != -1;
my ($total, $failed, $withErrors) = (0, 0, 0);
for my $i (0 .. $#chosen) {
    open(my $in, "<", "$work/result-$i") or die "no result for $chosen[$i][0]\n";
    my ($n, $bad, $errs) = split ' ', scalar <$in>;
    close($in);
    unlink("$work/result-$i");
    printf "%-12s %5d runs, %3d failed, %4d with other errors\n", $chosen[$i][0], $n, $bad, $errs;
    $total += $n;
    $failed += $bad;
    $withErrors += $errs;
}
printf "total        %5d runs, %3d failed, %4d with other errors\n", $total, $failed, $withErrors;
exit($failed ? 1 : 0);
