// The field catalogue: where a field of an image lies, by its layout-table
// name, for tools that show, compare or patch single fields.
using System;

namespace ZelkLib
{
    // FieldType is written from the library's list of field types (ImageKind.g.cs).

    /// <summary>Where one field of an image lies.</summary>
    public struct Field
    {
        /// <summary>The field's first byte, from byte 0 of the image.</summary>
        public long Offset;
        /// <summary>The field's size in bytes.</summary>
        public long Size;
        /// <summary>How its bytes are read.</summary>
        public FieldType Type;
        /// <summary>False for a stretch that no operation reads or writes.</summary>
        public bool Interpreted;
    }

    /// <summary>The library's field catalogue of every image, by the layout tables' names.</summary>
    public static class Fields
    {
        /// <summary>Finds the field that <paramref name="name"/> names in the layout of
        /// <paramref name="kind"/>.</summary>
        /// <param name="kind">The image whose layout to search.</param>
        /// <param name="name">The field's name: a catalogue entry, with [i] for an array slot or record and
        /// .member for a member: "glidon_type[3]", "tavel_link[3].config_words[127]",
        /// "traj_desc[2].point_count", "cam_block.point_pool[0][5]".</param>
        /// <returns>The field's place, size and type.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="name"/> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">The kind is unknown, the name names no field, or an
        /// index lies beyond its array.</exception>
        public static Field Find(ImageKind kind, string name)
        {
            if (name == null) throw Logic.Absent("Fields.Find", "name", "name");
            Native.RequireVersion();
            Native.NativeField field;
            Native.Check(Native.zelk_find_field((int)kind, name, out field));
            return new Field
            {
                Offset = (long)field.offset.ToUInt64(),
                Size = (long)field.size.ToUInt64(),
                Type = (FieldType)field.type,
                Interpreted = field.interpreted != 0,
            };
        }
    }
}
