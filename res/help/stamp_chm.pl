#!/usr/bin/perl
# chmcmd stamps the help file with the time of day it ran, in milliseconds,
# in two places: the ITSF header and the #SYSTEM file's timestamp entry.
# Both get the source date's time of day instead, so that every build of a
# commit gives the same file.
# Usage: stamp_chm.pl FILE.chm SOURCE_DATE_EPOCH
use strict;
use warnings;

my ($file, $epoch) = @ARGV;
die "usage: $0 FILE.chm SOURCE_DATE_EPOCH\n" unless defined $epoch && $epoch =~ /^\d+$/;
open(my $in, '<:raw', $file) or die "$file: $!\n";
my $chm = do { local $/; <$in> };
close $in;

my $stamp = ($epoch % 86400) * 1000;
die "$file: not a compiled help file\n" unless substr($chm, 0, 4) eq 'ITSF';
substr($chm, 0x10, 4) = pack('N', $stamp);
# #SYSTEM: version 3, then entry 10 (4 bytes of time), then entry 9 (the compiler).
my $count = ($chm =~ s/(\x03\x00\x00\x00\x0a\x00\x04\x00)....(\x09\x00..HHA Version)/$1 . pack('V', $stamp) . $2/se);
die "$file: no timestamp entry in #SYSTEM\n" unless $count == 1;

open(my $out, '>:raw', $file) or die "$file: $!\n";
print {$out} $chm or die "$file: $!\n";
close $out or die "$file: $!\n";
