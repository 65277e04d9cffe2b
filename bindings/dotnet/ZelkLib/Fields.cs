// The field catalogue: where a field of an image lies, by its layout-table
// name, for tools that show, compare or patch single fields.
using System;
using System.Runtime.InteropServices;

namespace ZelkLib
{
    public enum ImageKind { User = 0, Factory = 1, Trajectory = 2, Cam = 3, V113 = 4 }

    public enum FieldType { Int32 = 0, Float32 = 1, Float64 = 2, Bytes = 3 }

    public struct Field
    {
        public long Offset;       // from byte 0 of the image
        public long Size;         // in bytes
        public FieldType Type;
        public bool Interpreted;  // false for a stretch that no operation reads or writes
    }

    public static class Fields
    {
        // The field that `name` names in the layout of `kind`, with [i] for an
        // array slot or record and .member for a member: "glidon_type[3]",
        // "tavel_link[3].config_words[127]", "traj_desc[2].point_count",
        // "cam_block.point_pool[0][5]". An unknown name, or an index beyond
        // its array, raises ArgumentOutOfRangeException; a null name
        // ArgumentNullException.
        public static Field Find(ImageKind kind, string name)
        {
            if (name == null) throw new ArgumentNullException("name", "Fields.Find: name is null");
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
