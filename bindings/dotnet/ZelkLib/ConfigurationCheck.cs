// The configuration check (zelk/check.hpp) for .NET: the images cross pinned,
// in place; the findings come back as a native list, are copied into
// immutable managed objects in one pass, and the list is freed, whatever
// happens while it is read.
using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;
using System.Text;

namespace ZelkLib
{
    /// <summary>How serious a finding is.</summary>
    public enum CheckSeverity
    {
        /// <summary>The controller would get a configuration that contradicts itself or breaks a limit.</summary>
        Error = 0,
        /// <summary>The library's reading rules give the image a meaning, though probably not the intended
        /// one.</summary>
        Warning = 1,
    }

    /// <summary>One finding of <see cref="ConfigurationCheck.Run"/>: a rule that an image breaks, where, and
    /// with which values. Immutable.</summary>
    public sealed class CheckFinding
    {
        internal CheckFinding(string rule, CheckSeverity severity, ImageKind image, string field, int entry, int? id,
                              string message, int[] related)
        {
            Rule = rule;
            Severity = severity;
            Image = image;
            Field = field;
            Entry = entry;
            Id = id;
            Message = message;
            Related = new ReadOnlyCollection<int>(related);
        }

        /// <summary>The rule's stable id ("mover-overlap", "address-octet"), for tools and scripts to match on;
        /// docs/check-rules.md lists every rule.</summary>
        public string Rule { get; }

        /// <summary>The rule's severity.</summary>
        public CheckSeverity Severity { get; }

        /// <summary>The image the finding lies in.</summary>
        public ImageKind Image { get; }

        /// <summary>The field at fault, by the name <see cref="Fields.Find"/> takes ("tavel_link[3].tvl_id",
        /// "traj_block.point_pool[12][7]"); empty when no one field is at fault (a table that its Get refuses,
        /// a layout without a master node, a tile that no link record names).</summary>
        public string Field { get; }

        /// <summary>The entry the finding is about, from 0 as the field catalogue counts slots: a mover slot, a
        /// tile slot, a link record, an address entry, a trajectory or a cam; -1 for none.</summary>
        public int Entry { get; }

        /// <summary>The entry's id where it has one: a tile's Logic_ID, a link record's tvlID, a trajectory's
        /// trajID, a cam's camID; null otherwise.</summary>
        public int? Id { get; }

        /// <summary>What is wrong, with the values and the limits.</summary>
        public string Message { get; }

        /// <summary>The other entries that share the finding's cause, counted as <see cref="Entry"/> is, in
        /// order: the earlier movers a mover overlaps, the tile on whose cell a tile lies, the earlier link record,
        /// trajectory or cam with the same id, the entries whose runs share blocks with this one. A picture marks
        /// them with the entry; empty for the other rules.</summary>
        public IReadOnlyList<int> Related { get; }
    }

    /// <summary>A rule of <see cref="ConfigurationCheck.Run"/> that could not run for want of an input: no
    /// factory image for the tile and mover sizes, no user image for the mover limits, a limit of 0 (not set).
    /// Immutable.</summary>
    public sealed class SkippedCheck
    {
        internal SkippedCheck(string rule, ImageKind image, string reason)
        {
            Rule = rule;
            Image = image;
            Reason = reason;
        }

        /// <summary>The rule's stable id.</summary>
        public string Rule { get; }

        /// <summary>The image whose rule did not run.</summary>
        public ImageKind Image { get; }

        /// <summary>Why it did not run, and what was therefore not checked.</summary>
        public string Reason { get; }
    }

    /// <summary>What <see cref="ConfigurationCheck.Run"/> found. Immutable.</summary>
    public sealed class CheckResult
    {
        internal CheckResult(IList<CheckFinding> findings, IList<SkippedCheck> skipped)
        {
            Findings = new ReadOnlyCollection<CheckFinding>(findings);
            Skipped = new ReadOnlyCollection<SkippedCheck>(skipped);
        }

        /// <summary>The findings, in the order of the images (user, factory, trajectory, cam, v1.13) and then of
        /// the rules; empty when the images break no rule.</summary>
        public IReadOnlyList<CheckFinding> Findings { get; }

        /// <summary>The rules that could not run for want of an input. A rule left out because a field it needs
        /// has a finding of its own is not listed here: that finding says why.</summary>
        public IReadOnlyList<SkippedCheck> Skipped { get; }
    }

    /// <summary>The configuration check: the images a machine has, looked at together before they go to a
    /// controller, for what the Updates accept silently but the machine cannot use (movers that overlap or stand
    /// off the floor, tiles outside the layout, duplicate ids, counts over their limits, positions left stale
    /// after a layout edit, trajectories faster than the movers may go).</summary>
    public static class ConfigurationCheck
    {
        /// <summary>Checks the images given against every rule. Pure: no byte of them is written, and nothing is
        /// kept. Each image is optional; the factory image lends the user image its tile and mover sizes and
        /// MaxXYSpeedRO, and the user image lends the motion tables its mover limits.</summary>
        /// <example><code>
        /// CheckResult result = ConfigurationCheck.Run(user: userImage, factory: factoryImage);
        /// foreach (CheckFinding f in result.Findings) Console.WriteLine("{0}: {1}: {2}", f.Rule, f.Field, f.Message);
        /// </code></example>
        /// <param name="user">A user configuration image of exactly <see cref="Vorn_Constants.ZelkUCSize"/>
        /// bytes, or null for none.</param>
        /// <param name="factory">A factory configuration image of exactly <see cref="Vorn_Constants.ZelkFCSize"/>
        /// bytes, or null for none.</param>
        /// <param name="trajectory">A trajectory table image of exactly <see cref="Vorn_Constants.ZelkTrajSize"/>
        /// bytes, or null for none.</param>
        /// <param name="cam">A cam table image of exactly <see cref="Vorn_Constants.ZelkCamSize"/> bytes, or null
        /// for none.</param>
        /// <param name="v113">A v1.13 combined image of exactly 8541684 bytes, or null for none.</param>
        /// <returns>The findings and the checks skipped. An image whose content the Gets refuse gives a finding,
        /// never an exception.</returns>
        /// <exception cref="ArgumentOutOfRangeException">An image given (an empty array included) is not exactly
        /// its image's length: it is not that image at all. <c>ParamName</c> names it.</exception>
        /// <exception cref="OutOfMemoryException">A table or the results cannot be allocated.</exception>
        public static unsafe CheckResult Run(byte[] user = null, byte[] factory = null, byte[] trajectory = null,
                                             byte[] cam = null, byte[] v113 = null)
        {
            Native.RequireVersion();
            IntPtr list;
            fixed (byte* u = user, f = factory, t = trajectory, c = cam, v = v113)
            {
                byte none;
                Native.Check(Native.zelk_check_configuration(
                    Logic.NonNull(u, user, &none), Logic.Length(user), Logic.NonNull(f, factory, &none),
                    Logic.Length(factory), Logic.NonNull(t, trajectory, &none), Logic.Length(trajectory),
                    Logic.NonNull(c, cam, &none), Logic.Length(cam), Logic.NonNull(v, v113, &none), Logic.Length(v113),
                    out list));
            }
            try
            {
                Native.Finding* items;
                UIntPtr count;
                Native.Check(Native.zelk_check_list_items(list, out items, out count));
                var findings = new CheckFinding[count.ToUInt64()];
                for (int i = 0; i < findings.Length; ++i)
                {
                    Native.Finding* item = items + i;
                    findings[i] = new CheckFinding(Text(item->rule), (CheckSeverity)item->severity,
                                                   (ImageKind)item->image, Text(item->field), item->entry,
                                                   item->hasId != 0 ? item->id : (int?)null, Text(item->message),
                                                   Related(list, i));
                }
                Native.SkippedCheck* skippedItems;
                Native.Check(Native.zelk_check_list_skipped(list, out skippedItems, out count));
                var skipped = new SkippedCheck[count.ToUInt64()];
                for (int i = 0; i < skipped.Length; ++i)
                {
                    Native.SkippedCheck* item = skippedItems + i;
                    skipped[i] = new SkippedCheck(Text(item->rule), (ImageKind)item->image, Text(item->reason));
                }
                return new CheckResult(findings, skipped);
            }
            finally
            {
                Native.zelk_check_list_free(list);
            }
        }

        private static unsafe int[] Related(IntPtr list, int finding)
        {
            int* entries;
            UIntPtr count;
            Native.Check(Native.zelk_check_list_related(list, (UIntPtr)finding, out entries, out count));
            var related = new int[count.ToUInt64()];
            for (int i = 0; i < related.Length; ++i) related[i] = entries[i];
            return related;
        }

        // Read as UTF-8 rather than the system's ANSI code page, which
        // Marshal.PtrToStringAnsi would use on Windows; the texts are ASCII today.
        private static unsafe string Text(byte* text)
        {
            int length = 0;
            while (text[length] != 0) ++length;
            return new string((sbyte*)text, 0, length, Encoding.UTF8);
        }
    }
}
